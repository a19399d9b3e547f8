/*
 * Unpacks a ZIP package through libzip and picks the installer out of the result. The package is
 * read whole into memory, opened over those bytes and written out entry by entry, with each file's
 * name resolved against the extraction folder before its content is read. The helpers report
 * failure by throwing, and the public function logs whatever standard exception reaches it before
 * passing it on. Files written before a failing entry stay on disk, as nothing here removes the
 * folder.
 */
#include "corvantakiosk/common/updater/installer_archive.h"

#include "corvantakiosk/utils/diagnostics.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <zip.h>

namespace corvanta::updater {

namespace {

// Discarding frees the archive without writing anything back, which suits an archive opened
// read-only.
struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// The noreturn mark lets callers such as firstInstaller end in this call without a return
// statement.
[[noreturn]] void fail(const QString &reason)
{
    throw ExtractionError(reason.toStdString());
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read the update package: ") + file.errorString());
    return file.readAll();
}

// The archive reads straight from `bytes` and does not own them (the 0 passed to
// zip_source_buffer_create), so the array must stay alive and unchanged until the returned pointer
// is destroyed.
std::unique_ptr<zip_t, ArchiveCloser> openInMemory(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source
        = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        // The text belongs to the error object, so it is copied into a QString before
        // zip_error_fini releases it.
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        fail(QStringLiteral("Cannot read the update package: ") + reason);
    }
    // On success the archive takes over the source; only the failure branch may free it.
    // ZIP_CHECKCONS makes libzip run extra consistency checks while opening.
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_source_free(source);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        fail(QStringLiteral("The update package is not a valid ZIP archive: ") + reason);
    }
    zip_error_fini(&error);
    return std::unique_ptr<zip_t, ArchiveCloser>(archive);
}

// The place where an entry lands, or an error when it would land outside `folder`.
QString targetPath(const QString &folder, const QString &entryName)
{
    // Backslashes separate folders in packages made on Windows.
    const QString name = QString(entryName).replace(u'\\', u'/');
    // Catches names such as "C:/x.exe", and also drive-relative ones such as "C:x.exe", which have
    // no leading slash.
    const bool drivePath = name.size() >= 2 && name[1] == u':' && name[0].isLetter();
    if (name.startsWith(u'/') || drivePath)
        fail(QStringLiteral("Refused ZIP entry with an absolute path: ") + entryName);
    // cleanPath resolves ".." parts before the comparison: with folder "/t/x", the entry
    // "a/../../b.exe" becomes "/t/b.exe" and is refused. The slash in the prefix matters too,
    // since "../x2/a" becomes "/t/x2/a", which starts with "/t/x" but not with "/t/x/".
    const QString joined = QDir::cleanPath(folder + u'/' + name);
    if (!joined.startsWith(folder + u'/'))
        fail(QStringLiteral("Refused ZIP entry that leads out of the extraction folder: ")
            + entryName);
    return joined;
}

QByteArray entryContent(zip_t *archive, zip_uint64_t index, const QString &name, zip_uint64_t size)
{
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive, index, 0));
    if (!file)
        fail(QStringLiteral("Cannot open ZIP entry ") + name + QStringLiteral(": ")
            + QString::fromUtf8(zip_strerror(archive)));
    QByteArray content;
    content.resize(qsizetype(size));
    // A single read must deliver the full size from the entry list; a shorter one counts as a
    // failure, so no partial content is returned.
    const zip_int64_t read = zip_fread(file.get(), content.data(), size);
    if (read < 0 || zip_uint64_t(read) != size)
        fail(QStringLiteral("Cannot read ZIP entry ") + name);
    return content;
}

void extractAll(zip_t *archive, const QString &folder)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0
            || !(stat.valid & ZIP_STAT_NAME))
            fail(QStringLiteral("Cannot read the ZIP entry list"));
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(u'/') || name.endsWith(u'\\'))
            continue; // folders are made as their files need them
        const QString path = targetPath(folder, name);
        const QByteArray content = entryContent(archive, zip_uint64_t(i), name, stat.size);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            fail(QStringLiteral("Cannot create the folder for ") + name);
        QFile out(path);
        // Truncating means that a later entry resolving to the same path replaces the earlier
        // file.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(content) != content.size())
            fail(QStringLiteral("Cannot write ") + name + QStringLiteral(": ") + out.errorString());
        diag(QStringLiteral("  Extracted: ") + name);
    }
}

QString firstInstaller(const QString &folder)
{
    // The walk is not sorted, so when several .exe files exist, the directory order decides which
    // one is returned.
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.toLower().endsWith(QLatin1String(".exe")))
            return path;
    }
    fail(QStringLiteral("No .exe installer found in the ZIP package"));
}

} // namespace

QString extractAndFindInstaller(
    const QString &archivePath, const QString &temporaryFolder, qint64 millisSinceEpoch)
{
    try {
        // Must be declared before `archive`: locals are destroyed in reverse order, so the archive
        // closes while its bytes still exist.
        const QByteArray bytes = readWhole(archivePath);
        const auto archive = openInMemory(bytes);
        // targetPath compares path prefixes, so the folder has to be absolute and already cleaned
        // here.
        const QString folder
            = QDir::cleanPath(QDir(temporaryFolder)
                                  .absoluteFilePath(QStringLiteral("corvanta_extracted_")
                                      + QString::number(millisSinceEpoch)));
        if (!QDir().mkpath(folder))
            fail(QStringLiteral("Cannot create the extraction folder ") + folder);
        extractAll(archive.get(), folder);
        return firstInstaller(folder);
    } catch (const std::exception &error) {
        // The bare throw below keeps the exception's own type, so callers can still catch
        // ExtractionError.
        diag(QStringLiteral("Error extracting ZIP: ") + QString::fromUtf8(error.what()));
        throw;
    }
}

} // namespace corvanta::updater
