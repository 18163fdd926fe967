// haloscape-bench-transfer: measures the transfer subsystem against the
// obvious reference tools in the same run and prints the ratios:
//   - one large download from haloscape-contentd on loopback vs curl
//   - eight parallel downloads vs curl --parallel
//   - MD5 of a large file vs md5sum
//   - copying a mixed 1 GB cache tree vs cp -a, run as the migration dialog
//     runs it (its own thread, progress queued back), and deleting it vs rm -rf
//   - the resident memory of this process during the large download
// Options: --dir BASE (default: the temp folder), --big-mb N (500),
// --parallel-mb N (64 per file), --tree-mb N (1024), --reps N (2).

#include "download/downloadmanager.h"
#include "download/md5checkworker.h"
#include "download/taskmodel.h"
#include "file/fileoperator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// The unit for every size option and for the block size of writeFile.
constexpr qint64 MiB = 1024 * 1024;

// A single stream for the whole run; it buffers, so each report flushes it.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The second field of /proc/self/statm is the resident set in pages. Example: 3000 pages of 4096
// bytes give 12,288,000 bytes. Returns 0 when the file cannot be read.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// Pseudo-random content written in 1 MiB blocks, each block made distinct.
bool writeFile(const QString &path, qint64 size)
{
    // Built once from the fixed seed 42, so every run writes the same bytes; fillRange fills MiB/4
    // words of 32 bits.
    static QByteArray block = [] {
        QByteArray data(MiB, Qt::Uninitialized);
        QRandomGenerator generator(42);
        generator.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        return data;
    }();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    qint64 left = size;
    quint64 counter = 0;
    while (left > 0) {
        // The first eight bytes carry a running count, so no two blocks of one file are equal; the
        // count starts again at 0 for each file.
        std::memcpy(block.data(), &counter, sizeof(counter));
        ++counter;
        // The last piece is shorter: 2.5 MiB is written as 1, 1 and 0.5 MiB.
        const qint64 piece = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), piece) != piece)
            return false;
        left -= piece;
    }
    return true;
}

// CPU seconds (user + system) of the last timed run: this process for our
// own code, the finished child for a reference tool. Less disturbed by other
// load on the machine than the wall time.
double g_lastCpu = -1;

// Adds user and system time, turning microseconds into seconds.
double cpuSeconds(int who)
{
    struct rusage usage
    {
    };
    ::getrusage(who, &usage);
    // RUSAGE_CHILDREN counts only children that have been waited for, so timeProcess reads it
    // before starting and after waitForFinished.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double timeProcess(const QString &program, const QStringList &args, QByteArray *output = nullptr)
{
    ::sync();
    QProcess process;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    // A failed start, a crash or a nonzero exit gives -1 and leaves g_lastCpu untouched.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        out() << "  reference failed: " << program << ' ' << process.readAllStandardError() << '\n';
        return -1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    g_lastCpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    // Standard output is handed back only when the tool succeeds.
    if (output)
        *output = process.readAllStandardOutput();
    return seconds;
}

double timeCall(const std::function<bool()> &call)
{
    ::sync();
    // RUSAGE_SELF covers every thread of this process, including the copy thread of
    // copyAsTheDialogDoes.
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    const bool ok = call();
    // CPU time is recorded even when the call fails; only the time becomes -1.
    g_lastCpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    return ok ? clock.nsecsElapsed() / 1e9 : -1;
}

struct EngineRun
{
    // This stays -1 when the manager reported an error.
    double seconds = -1;
    QString error;
    qint64 rssBefore = 0;
    qint64 rssPeak = 0;
    // Resident memory at 25, 50, 75 and 100 percent of progress, at most four values.
    QList<qint64> rssAtQuarters;
};

EngineRun runEngine(const QStringList &urls, const QString &saveDir)
{
    EngineRun run;
    DownloadManager manager;
    QObject owner;
    QList<TaskModel *> models;
    for (const QString &url : urls) {
        // The models belong to owner and are deleted with it when runEngine returns.
        auto *model = new TaskModel(&owner);
        model->setTaskInfo(url, saveDir, QString(), 0);
        models << model;
    }
    const int group = manager.addTasks(models);
    QEventLoop loop;
    QObject::connect(&manager, &DownloadManager::error, &loop,
                     [&](int code, const QString &msg) { run.error = QStringLiteral("%1 %2").arg(code).arg(msg); });
    // Only finish ends the loop; an error is recorded and makes the run count as failed.
    QObject::connect(&manager, &DownloadManager::finish, &loop, &QEventLoop::quit);
    QTimer sampler;
    sampler.setInterval(20);
    // Samples between progress signals, so a peak between two updates is caught too.
    QObject::connect(&sampler, &QTimer::timeout, [&] { run.rssPeak = std::max(run.rssPeak, residentBytes()); });
    QObject::connect(&manager, &DownloadManager::progress, &loop, [&](qint64 done, qint64 total) {
        if (total <= 0)
            return;
        const qint64 rss = residentBytes();
        run.rssPeak = std::max(run.rssPeak, rss);
        // Fills every quarter this update crosses. Example: total 400 and a first update of 250
        // give 1000 ≥ 400 and 1000 ≥ 800, but not 1000 ≥ 1200, so the same value fills two
        // entries.
        while (run.rssAtQuarters.size() < 4 && done * 4 >= total * (run.rssAtQuarters.size() + 1))
            run.rssAtQuarters << rss;
    });
    ::sync();
    // Taken after sync, and the clock starts just before startGroup, so setup falls outside both
    // the memory and time figures.
    run.rssBefore = residentBytes();
    run.rssPeak = run.rssBefore;
    sampler.start();
    QElapsedTimer clock;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    clock.start();
    manager.startGroup(group);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    g_lastCpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    if (run.error.isEmpty())
        run.seconds = seconds;
    return run;
}

QString rate(qint64 bytes, double seconds)
{
    // Uses decimal megabytes, unlike mb. Example: 500 MiB in 2 s is 524,288,000 / 1e6 / 2 = 262
    // MB/s.
    return seconds > 0 ? QStringLiteral("%1 MB/s").arg(bytes / 1e6 / seconds, 0, 'f', 0) : QStringLiteral("failed");
}

// Copies a tree the way the migration dialog has it copied: the operator on
// a thread of its own, its progress and end queued to this thread, which
// keeps the latest progress as the dialog's bar would. True when the copy
// ended well and the last progress reported every file.
bool copyAsTheDialogDoes(const QString &source, const QString &target, int *progressSignals = nullptr)
{
    QThread thread;
    FileOperator op;
    // The operator is moved before the connections, so its slots run on the copy thread and its
    // signals are queued to receiver here.
    op.moveToThread(&thread);
    op.setCopyDirs(source, target);
    QObject receiver;
    QEventLoop loop;
    int result = -1;
    int finished = 0;
    int total = -1;
    int signals_ = 0;
    // Updates from one sender arrive in order, so the last progress is handled before copyFinish
    // quits the loop.
    QObject::connect(
        &op, &FileOperator::copyProgress, &receiver,
        [&](int nFinished, int nTotal) {
            finished = nFinished;
            total = nTotal;
            ++signals_;
        },
        Qt::QueuedConnection);
    QObject::connect(
        &op, &FileOperator::copyFinish, &receiver,
        [&](int value) {
            result = value;
            loop.quit();
        },
        Qt::QueuedConnection);
    // The copy starts on the new thread as soon as it runs.
    QObject::connect(&thread, &QThread::started, &op, &FileOperator::onCopyDirFiles);
    thread.start();
    loop.exec();
    // The thread is stopped and joined before op and thread are destroyed at return.
    thread.quit();
    thread.wait();
    if (progressSignals)
        *progressSignals = signals_;
    // Fails when the last delivered progress is short, such as 998 of 1000.
    return result == 1 && finished == total;
}

struct Best
{
    // A value of -1 means no run of that side succeeded.
    double ours = -1;
    double reference = -1;
    double oursCpu = -1;
    double referenceCpu = -1;
};

void printRatio(const QString &what, qint64 bytes, const Best &best, const QString &refName, double goal)
{
    // Reference time over ours, so above 1 means the engine is faster. Example: curl takes 2.0 s
    // and the engine 2.5 s, giving 0.8, which is below a goal of 0.9 and is marked MISSED. The
    // ratio is 0 when either side failed.
    const double ratio = (best.ours > 0 && best.reference > 0) ? best.reference / best.ours : 0;
    out() << QStringLiteral("%1\n  engine %2 s (%3)   %4 %5 s (%6)   ratio %7 (goal >= %8)%9\n")
                 .arg(what)
                 .arg(best.ours, 0, 'f', 3)
                 .arg(rate(bytes, best.ours))
                 .arg(refName)
                 .arg(best.reference, 0, 'f', 3)
                 .arg(rate(bytes, best.reference))
                 .arg(ratio, 0, 'f', 2)
                 .arg(goal, 0, 'f', 1)
                 .arg(ratio >= goal ? QString() : QStringLiteral("   MISSED"));
    out() << QStringLiteral("  CPU time (user + system, least of the runs): engine %1 s, %2 %3 s\n")
                 .arg(best.oursCpu, 0, 'f', 3)
                 .arg(refName)
                 .arg(best.referenceCpu, 0, 'f', 3);
    out().flush();
}

QString mb(qint64 bytes)
{
    // Uses binary megabytes with one decimal.
    return QStringLiteral("%1 MB").arg(bytes / double(MiB), 0, 'f', 1);
}

// A cache-like tree of mixed sizes adding up to about totalBytes.
qint64 makeTree(const QString &root, qint64 totalBytes)
{
    struct Kind
    {
        double share;
        qint64 size;
        const char *folder;
    };
    // The shares add up to 1.0, so the kinds together aim at totalBytes.
    const Kind kinds[] = {{0.25, 128 * MiB, "game"},
                          {0.375, 16 * MiB, "vesk/large"},
                          {0.2, MiB, "vesk/covers"},
                          {0.15, 50 * 1024, "vesk/pages"},
                          {0.025, 2 * 1024, "player/dist"}};
    // A fixed seed makes the same tree on every run.
    QRandomGenerator generator(7);
    qint64 written = 0;
    int index = 0;
    for (const Kind &kind : kinds) {
        qint64 budget = qint64(totalBytes * kind.share);
        while (budget > 0) {
            // Sizes vary around the kind's typical size.
            const qint64 size = std::max<qint64>(1, kind.size / 2 + qint64(generator.bounded(double(kind.size))));
            const QString path =
                QStringLiteral("%1/%2/%3/f%4.bin").arg(root, QLatin1String(kind.folder)).arg(index % 16).arg(index);
            if (!writeFile(path, std::min(size, std::max<qint64>(budget, 1))))
                return -1;
            // Counts only the bytes written; the last file is cut to the remaining budget.
            // Example: a budget of 20 MiB with sizes 16 and 12 writes 16, then 4, leaving -8 and
            // ending the loop.
            written += std::min(size, budget);
            budget -= size;
            ++index;
        }
    }
    return written;
}

// Runs the reference and ours reps times each, alternating which goes first
// so neither always runs just after the other's writes, and keeps the best
// time of each. reset() runs before every single run.
Best alternate(int reps, const std::function<double()> &reference, const std::function<double()> &ours,
               const std::function<void()> &reset)
{
    Best best;
    // Failed runs (zero or less) never replace a kept value; of the positive values, the smallest
    // is kept.
    const auto keep = [](double &slot, double seconds) {
        if (seconds > 0 && (slot <= 0 || seconds < slot))
            slot = seconds;
    };
    for (int rep = 0; rep < reps; ++rep) {
        for (int turn = 0; turn < 2; ++turn) {
            reset();
            // A run that fails before measuring leaves -1 here, which keep ignores.
            g_lastCpu = -1;
            // In even reps the reference goes first; in odd reps ours goes first.
            if ((rep % 2 == 0) == (turn == 0)) {
                keep(best.reference, reference());
                keep(best.referenceCpu, g_lastCpu);
            } else {
                keep(best.ours, ours());
                keep(best.oursCpu, g_lastCpu);
            }
        }
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString baseDir = QDir::tempPath();
    qint64 bigBytes = 500 * MiB;
    qint64 parallelBytes = 64 * MiB;
    qint64 treeBytes = 1024 * MiB;
    int reps = 2;
    const QStringList args = app.arguments();
    // Options are read in pairs; an unknown name is skipped with its value, and a last option with
    // no value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--dir"))
            baseDir = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--big-mb"))
            bigBytes = args.at(i + 1).toLongLong() * MiB;
        else if (args.at(i) == QLatin1String("--parallel-mb"))
            parallelBytes = args.at(i + 1).toLongLong() * MiB;
        else if (args.at(i) == QLatin1String("--tree-mb"))
            treeBytes = args.at(i + 1).toLongLong() * MiB;
        else if (args.at(i) == QLatin1String("--reps"))
            reps = std::max(1, args.at(i + 1).toInt());
    }
    constexpr int parallelCount = 8;
    // Diagnosis: time one engine download alone.
    if (args.size() == 4 && args.at(1) == QLatin1String("--fetch")) {
        const EngineRun run = runEngine({args.at(2)}, args.at(3));
        out() << "fetch " << (run.error.isEmpty() ? QStringLiteral("done") : run.error) << " in " << run.seconds
              << " s\n";
        return run.error.isEmpty() ? 0 : 1;
    }
    // Diagnosis: time the cache copy alone between two given folders.
    if (args.size() == 4 && args.at(1) == QLatin1String("--copy")) {
        int progressSignals = 0;
        const double seconds = timeCall([&] { return copyAsTheDialogDoes(args.at(2), args.at(3), &progressSignals); });
        out() << "copy " << (seconds > 0 ? "done" : "failed") << " in " << seconds << " s, CPU " << g_lastCpu << " s, "
              << progressSignals << " progress reports\n";
        return seconds > 0 ? 0 : 1;
    }

    // Every run writes a new output (deleting between runs would make the
    // file system's discards land in the next run's time), so the peak is
    // the served files plus all downloads of a kind, then the tree and all
    // its copies.
    const qint64 needed = std::max(bigBytes + parallelCount * parallelBytes +
                                       2 * reps * std::max(bigBytes, parallelCount * parallelBytes),
                                   (1 + 2 * reps) * treeBytes) +
                          256 * MiB;
    const qint64 available = QStorageInfo(baseDir).bytesAvailable();
    if (available < needed) {
        // Never below 0.05. Example: 2944 MiB free gives (2944 − 256) / 5376 = 0.5.
        const double scale = std::max(0.05, double(available - 256 * MiB) / needed);
        out() << QStringLiteral("note: %1 free in %2 but %3 wanted; every size scaled by %4\n")
                     .arg(mb(available), baseDir, mb(needed))
                     .arg(scale, 0, 'f', 2);
        bigBytes = qint64(bigBytes * scale);
        parallelBytes = qint64(parallelBytes * scale);
        treeBytes = qint64(treeBytes * scale);
    }

    // The folder and everything in it is removed when work goes out of scope.
    QTemporaryDir work(baseDir + QStringLiteral("/haloscape-bench-XXXXXX"));
    if (!work.isValid()) {
        out() << "cannot make a folder in " << baseDir << '\n';
        return 1;
    }
    const QString served = work.filePath(QStringLiteral("served"));
    const QString downloads = work.filePath(QStringLiteral("downloads"));
    out() << "transfer benchmark in " << work.path() << ", best of " << reps << " runs each\n";
    out().flush();

    if (!writeFile(served + QStringLiteral("/big.bin"), bigBytes))
        return 1;
    QStringList parallelNames;
    for (int i = 0; i < parallelCount; ++i) {
        parallelNames << QStringLiteral("part%1.bin").arg(i);
        if (!writeFile(served + QLatin1Char('/') + parallelNames.last(), parallelBytes))
            return 1;
    }

    QProcess contentd;
    // Port 0 leaves the choice of port to the system.
    contentd.start(QCoreApplication::applicationDirPath() + QStringLiteral("/haloscape-contentd"),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--root"), served,
                    QStringLiteral("--exit-with-parent")});
    if (!contentd.waitForReadyRead(10000)) {
        out() << "haloscape-contentd did not start\n";
        return 1;
    }
    // The first line the server prints is taken as its port.
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(contentd.readLine().trimmed()));

    QString runDir;
    int runIndex = 0;
    // Runs each output into a new folder run1, run2 and so on, per the note above.
    const auto freshDownloads = [&] {
        runDir = downloads + QStringLiteral("/run%1").arg(++runIndex);
        QDir().mkpath(runDir);
    };
    // Deleted outputs are discarded by the file system in the background;
    // let that settle before the next measurement.
    const auto dropAndSettle = [](const QString &path) {
        QDir(path).removeRecursively();
        ::sync();
        QThread::sleep(3);
    };

    // One large file.
    EngineRun memoryRun;
    const Best single = alternate(
        reps,
        [&] {
            return timeProcess(QStringLiteral("curl"),
                               {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"),
                                runDir + QStringLiteral("/big.bin"), base + QStringLiteral("big.bin")});
        },
        [&] {
            const EngineRun run = runEngine({base + QStringLiteral("big.bin")}, runDir);
            if (run.seconds <= 0 || QFileInfo(runDir + QStringLiteral("/big.bin")).size() != bigBytes) {
                out() << "  engine download failed: " << run.error << '\n';
                return -1.0;
            }
            // Keeps the memory figures of the fastest engine run.
            if (memoryRun.seconds <= 0 || run.seconds < memoryRun.seconds)
                memoryRun = run;
            return run.seconds;
        },
        freshDownloads);
    printRatio(QStringLiteral("download of one %1 file").arg(mb(bigBytes)), bigBytes, single, QStringLiteral("curl"),
               0.9);
    QStringList quarters;
    for (qint64 rss : qAsConst(memoryRun.rssAtQuarters))
        quarters << mb(rss);
    out() << QStringLiteral("  engine memory: resident %1 before, peak %2 (+%3); at 25/50/75/100%: %4\n")
                 .arg(mb(memoryRun.rssBefore), mb(memoryRun.rssPeak), mb(memoryRun.rssPeak - memoryRun.rssBefore),
                      quarters.join(QStringLiteral(" / ")));

    dropAndSettle(downloads);

    // Eight files at once.
    QStringList urls;
    for (const QString &name : qAsConst(parallelNames))
        urls << base + name;
    const Best parallel = alternate(
        reps,
        [&] {
            QStringList curlArgs{QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--parallel"),
                                 QStringLiteral("--parallel-max"), QString::number(parallelCount)};
            for (const QString &name : qAsConst(parallelNames))
                curlArgs << QStringLiteral("-o") << runDir + QLatin1Char('/') + name << base + name;
            return timeProcess(QStringLiteral("curl"), curlArgs);
        },
        [&] {
            const EngineRun run = runEngine(urls, runDir);
            // Only the total size of the folder is compared, against eight times the file size.
            if (run.seconds <= 0 || FileOperator::dirSize(runDir) != parallelCount * parallelBytes) {
                out() << "  engine parallel download failed: " << run.error << '\n';
                return -1.0;
            }
            return run.seconds;
        },
        freshDownloads);
    printRatio(QStringLiteral("download of %1 files of %2 in parallel").arg(parallelCount).arg(mb(parallelBytes)),
               parallelCount * parallelBytes, parallel, QStringLiteral("curl --parallel"), 0.9);
    dropAndSettle(downloads);
    contentd.terminate();
    contentd.waitForFinished(5000);

    // MD5 of the large file, read from the page cache by both.
    const QString bigFile = served + QStringLiteral("/big.bin");
    // This untimed pass loads the file into the page cache before either side is timed.
    MD5CheckWorker::fileMd5(bigFile);
    QString ourDigest;
    QByteArray referenceOutput;
    const Best md5 = alternate(
        reps, [&] { return timeProcess(QStringLiteral("md5sum"), {bigFile}, &referenceOutput); },
        [&] {
            return timeCall([&] {
                ourDigest = MD5CheckWorker::fileMd5(bigFile);
                return !ourDigest.isEmpty();
            });
        },
        [] {});
    // md5sum prints the digest and then the file name, so the start of its output must be our
    // digest.
    if (!referenceOutput.startsWith(ourDigest.toLatin1()))
        out() << "  digests differ: " << ourDigest << " vs " << referenceOutput << '\n';
    printRatio(QStringLiteral("MD5 of %1").arg(mb(bigBytes)), bigBytes, md5, QStringLiteral("md5sum"), 0.9);
    // The served files go before the tree is made, freeing their space.
    dropAndSettle(served);

    // Migration of a mixed tree into a new root, as the cache move does.
    const QString treeRoot = work.filePath(QStringLiteral("old/haloscapecache"));
    const qint64 treeSize = makeTree(treeRoot, treeBytes);
    if (treeSize <= 0)
        return 1;
    int fileCount = 0;
    for (QDirIterator it(treeRoot, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++fileCount;
    const QString copies = work.filePath(QStringLiteral("copies"));
    QString copyTarget;
    QString refTarget;
    int copyIndex = 0;
    // cp -a creates referenceN itself; our copy goes into newN/haloscapecache, whose parent must
    // already exist.
    const auto nextCopies = [&] {
        ++copyIndex;
        refTarget = QStringLiteral("%1/reference%2").arg(copies).arg(copyIndex);
        const QString copyParent = QStringLiteral("%1/new%2").arg(copies).arg(copyIndex);
        QDir().mkpath(copyParent);
        copyTarget = copyParent + QStringLiteral("/haloscapecache");
    };
    const Best copy = alternate(
        reps,
        [&] {
            return timeProcess(QStringLiteral("cp"), {QStringLiteral("-a"), treeRoot, refTarget});
        },
        [&] {
            const double seconds = timeCall([&] { return copyAsTheDialogDoes(treeRoot, copyTarget); });
            // The copy is checked by total size alone.
            if (FileOperator::dirSize(copyTarget) != treeSize) {
                out() << "  copied tree has the wrong size\n";
                return -1.0;
            }
            return seconds;
        },
        nextCopies);
    printRatio(QStringLiteral("copy of a %1 tree of %2 files").arg(mb(treeSize)).arg(fileCount), treeSize, copy,
               QStringLiteral("cp -a"), 0.9);

    // Deleting the old root, once each, for information: the last two copies.
    if (!QFileInfo::exists(refTarget))
        timeProcess(QStringLiteral("cp"), {QStringLiteral("-a"), treeRoot, refTarget});
    // After alternate the last rep's copies exist; a copy that failed is made again with cp so
    // both deletions have a tree.
    if (!QFileInfo::exists(copyTarget))
        timeProcess(QStringLiteral("cp"), {QStringLiteral("-a"), treeRoot, copyTarget});
    const double rm = timeProcess(QStringLiteral("rm"), {QStringLiteral("-rf"), refTarget});
    // The operator runs on this thread, so result is 1 only if delFinish is emitted with 1 before
    // onDelDir returns.
    const double del = timeCall([&] {
        FileOperator op;
        int result = -1;
        QObject::connect(&op, &FileOperator::delFinish, [&](int value) { result = value; });
        op.setDelDir(copyTarget);
        op.onDelDir();
        return result == 1;
    });
    out() << QStringLiteral("deletion of the tree (no goal): FileOperator %1 s, rm -rf %2 s\n")
                 .arg(del, 0, 'f', 3)
                 .arg(rm, 0, 'f', 3);
    out().flush();
    return 0;
}
