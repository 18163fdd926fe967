// Time from starting a program to the moment a given picture is on the
// screen: the start-up benchmark runs the wallpaper program (and chromium
// --app on the same page) through this and reads the first frame's time.
//
//   haloscape-bench-firstframe --reference FRAME.rgb --size WxH [--timeout S]
//                              [--threshold N] -- PROGRAM [ARGS...]
//
// FRAME.rgb is the expected picture as raw 8-bit RGB of the screen's size
// (ffmpeg -f rawvideo -pix_fmt rgb24). The program is started in a process
// group of its own; nine patches of the screen are read back from the X server
// every few milliseconds and compared with the same patches of the picture.
// Once their mean difference per channel falls under the threshold, the
// elapsed time is printed ("first frame 0.842 s"), the program's group is
// ended and the tool exits 0. A timeout prints "no frame" with the last
// difference and exits 1. The patches are small, so the polling itself costs
// the measured program next to nothing.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int PatchSize = 32;
constexpr int Grid = 3;

struct Options
{
    std::string reference;
    int width = 0;
    int height = 0;
    double timeoutSeconds = 30;
    double threshold = 14;
    std::vector<char *> command;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: haloscape-bench-firstframe --reference FRAME.rgb --size WxH [--timeout S] "
                         "[--threshold N] -- PROGRAM [ARGS...]\n");
    std::exit(2);
}

Options parse(int argc, char **argv)
{
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            usage();
        const std::string value = argv[++i];
        if (arg == "--reference")
            options.reference = value;
        else if (arg == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &options.width, &options.height) != 2)
                usage();
        } else if (arg == "--timeout")
            options.timeoutSeconds = std::atof(value.c_str());
        else if (arg == "--threshold")
            options.threshold = std::atof(value.c_str());
        else
            usage();
    }
    for (; i < argc; ++i)
        options.command.push_back(argv[i]);
    options.command.push_back(nullptr);
    if (options.reference.empty() || options.width < PatchSize * Grid || options.height < PatchSize * Grid ||
        options.command.size() < 2)
        usage();
    return options;
}

struct Patch
{
    int x;
    int y;
};

std::vector<Patch> patches(int width, int height)
{
    std::vector<Patch> result;
    for (int row = 0; row < Grid; ++row) {
        for (int column = 0; column < Grid; ++column) {
            // Centred in each ninth of the screen: away from the edges, where
            // a panel or a window border could sit.
            const int x = (2 * column + 1) * width / (2 * Grid) - PatchSize / 2;
            const int y = (2 * row + 1) * height / (2 * Grid) - PatchSize / 2;
            result.push_back({x, y});
        }
    }
    return result;
}

// Mean absolute difference per channel between the screen and the reference
// over all patches; a large value when the screen cannot be read.
double difference(Display *display, Window root, const std::vector<unsigned char> &reference, int width,
                  const std::vector<Patch> &where)
{
    double total = 0;
    long samples = 0;
    for (const Patch &patch : where) {
        XImage *image = XGetImage(display, root, patch.x, patch.y, PatchSize, PatchSize, AllPlanes, ZPixmap);
        if (!image)
            return 1e9;
        for (int y = 0; y < PatchSize; ++y) {
            for (int x = 0; x < PatchSize; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const int red = int((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
                const int green = int((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
                const int blue = int((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
                const size_t at = (size_t(patch.y + y) * size_t(width) + size_t(patch.x + x)) * 3;
                total += std::abs(red - reference[at]) + std::abs(green - reference[at + 1]) +
                         std::abs(blue - reference[at + 2]);
                samples += 3;
            }
        }
        XDestroyImage(image);
    }
    return samples ? total / double(samples) : 1e9;
}

void endGroup(pid_t group)
{
    ::kill(-group, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(group, &status, WNOHANG);
        // The leader is gone and nobody else of the group is left.
        if ((done == group || (done < 0 && errno == ECHILD)) && ::kill(-group, 0) != 0)
            return;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-group, SIGKILL);
            ::waitpid(group, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    std::ifstream file(options.reference, std::ios::binary);
    std::vector<unsigned char> reference((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (reference.size() != size_t(options.width) * size_t(options.height) * 3) {
        std::fprintf(stderr, "%s is not a %dx%d RGB frame\n", options.reference.c_str(), options.width, options.height);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const std::vector<Patch> where = patches(options.width, options.height);
    const double before = difference(display, root, reference, options.width, where);
    if (before < options.threshold) {
        std::fprintf(stderr, "the screen shows the picture before the start (difference %.1f)\n", before);
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        ::setpgid(0, 0);
        ::execvp(options.command[0], options.command.data());
        std::perror(options.command[0]);
        ::_exit(127);
    }
    ::setpgid(child, child);

    double last = before;
    int exitCode = 1;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        last = difference(display, root, reference, options.width, where);
        if (last < options.threshold) {
            std::printf("first frame %.3f s (difference %.1f)\n", elapsed, last);
            exitCode = 0;
            break;
        }
        if (elapsed > options.timeoutSeconds) {
            std::printf("no frame after %.1f s (difference %.1f)\n", elapsed, last);
            break;
        }
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            std::printf("the program ended before a frame showed (difference %.1f)\n", last);
            std::fflush(stdout);
            XCloseDisplay(display);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::fflush(stdout);
    endGroup(child);
    XCloseDisplay(display);
    return exitCode;
}
