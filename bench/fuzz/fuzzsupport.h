#pragma once

// What every fuzz target shares: the Qt application object the program's
// parsers expect, a private folder for settings, cache and sandboxes, and a
// check that ends the run (libFuzzer then saves the input) when a property
// of the program does not hold.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace FuzzSupport {

enum class Application { Core, Widgets };

// Call from LLVMFuzzerInitialize: points the settings at a fresh folder,
// makes the application object (offscreen for widgets, no display needed)
// and keeps the program's log lines off the terminal.
void start(int *argc, char ***argv, Application kind);

// This run's private folder, removed when the process ends.
QString workDir();
// An empty folder below workDir() (emptied when it exists).
QString freshDir(const QString &name);
// Removes a tree without following links, whatever modes the items in it got.
void removeTree(const QString &path);
// The store and the cache start empty, as on a new installation.
void resetSettings();

QByteArray bytes(const std::uint8_t *data, std::size_t size);

// While set, every change the process makes to the file system (a file
// made, opened for writing, linked, renamed or removed, a folder made or
// removed) must land inside root, links on the way followed; any other
// ends the run before it happens (writeguard.cpp).
void guardWrites(const QString &root);
void stopGuardingWrites();

[[noreturn]] void fail(const char *file, int line, const QString &what);

} // namespace FuzzSupport

// A property of the program that must hold for every input.
#define FUZZ_CHECK(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            FuzzSupport::fail(__FILE__, __LINE__, what);                                                               \
    } while (0)
