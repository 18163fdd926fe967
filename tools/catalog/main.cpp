// haloscape-catalog: a content service root of static files from a folder of
// videos. See catalogbuilder.h for what it writes and README.md for hosting.
#include "catalogbuilder.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // The application object must exist before parser.process(app) can read the arguments; no
    // event loop is ever started.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("haloscape-catalog"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Turns a folder of videos (with optional covers and catalog.json for their names) into a content\n"
        "service root of plain files for Haloscape: api/getResource.json, api/getLatestRelease.json and\n"
        "files/. Serve the root from any web server or object store and point release_url and\n"
        "resource_url (group SERVICE of config.ini) at the two api files."));
    parser.addHelpOption();
    // An option given a value name takes a value ("-i dir" or "--input=dir"); the flag
    // --release-mandatory has none.
    const QCommandLineOption input({QStringLiteral("i"), QStringLiteral("input")},
                                   QStringLiteral("The folder of videos."), QStringLiteral("dir"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The root to write (made when missing)."), QStringLiteral("dir"));
    const QCommandLineOption baseUrl(QStringLiteral("base-url"),
                                     QStringLiteral("Where the root will be served, e.g. https://cdn.example.com/hs"),
                                     QStringLiteral("url"));
    const QCommandLineOption releaseVersion(QStringLiteral("release-version"),
                                            QStringLiteral("Offer a program release of this version."),
                                            QStringLiteral("version"));
    const QCommandLineOption releasePackage(QStringLiteral("release-package"),
                                            QStringLiteral("The update package of that release."),
                                            QStringLiteral("file"));
    const QCommandLineOption mandatory(QStringLiteral("release-mandatory"),
                                       QStringLiteral("Make the release a mandatory update."));
    const QCommandLineOption releaseField(
        QStringLiteral("release-field"),
        QStringLiteral("Add NAME=VALUE to the release reply (a signature of the package, say)."),
        QStringLiteral("name=value"));
    parser.addOptions({input, output, baseUrl, releaseVersion, releasePackage, mandatory, releaseField});
    // process() prints help and exits for --help, and exits with a message on an unknown option or
    // a missing value.
    parser.process(app);

    // Usage mistakes exit with 2, a failed build with 1, so a script can tell the two apart.
    if (!parser.isSet(input) || !parser.isSet(output) || !parser.isSet(baseUrl)) {
        std::fputs("haloscape-catalog: --input, --output and --base-url are needed (see --help)\n", stderr);
        return 2;
    }
    // Both release options or neither: unset ones read as empty strings, and then the release
    // reply offers nothing.
    if (parser.isSet(releaseVersion) != parser.isSet(releasePackage)) {
        std::fputs("haloscape-catalog: --release-version and --release-package go together\n", stderr);
        return 2;
    }
    CatalogBuilder::Options options;
    options.inputDir = parser.value(input);
    options.outputDir = parser.value(output);
    options.baseUrl = parser.value(baseUrl);
    options.releaseVersion = parser.value(releaseVersion);
    options.releasePackage = parser.value(releasePackage);
    // An update type of 2 marks the release mandatory, 1 leaves it optional.
    options.releaseUpdateType = parser.isSet(mandatory) ? 2 : 1;
    for (const QString &field : parser.values(releaseField)) {
        // The split is at the first '=', so "sig=a=b" gives name "sig" and value "a=b", and "sig="
        // gives an empty value.
        const int equals = field.indexOf(QLatin1Char('='));
        // Here -1 means there is no '=' and 0 means an empty name such as "=x"; both are rejected.
        if (equals <= 0) {
            std::fprintf(stderr, "haloscape-catalog: --release-field wants NAME=VALUE, not %s\n", qPrintable(field));
            return 2;
        }
        // A repeated name keeps its last value, since QMap::insert replaces.
        options.releaseFields.insert(field.left(equals), field.mid(equals + 1));
    }
    CatalogBuilder builder(options);
    if (!builder.build()) {
        std::fprintf(stderr, "haloscape-catalog: %s\n", qPrintable(builder.error()));
        return 1;
    }
    // Only the written paths go to stdout, one per line, so the summary can be piped while errors
    // stay on stderr.
    for (const QString &file : builder.written())
        std::printf("%s\n", qPrintable(file));
    return 0;
}
