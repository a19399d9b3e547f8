#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Gives a test process application folders of its own: call before anything asks for a
// folder. The application-support folder is then <temp>/data/Tavoni/corvantakiosk.
inline void useTemporaryAppFolders(const QTemporaryDir &dir)
{
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(data);
    QDir().mkpath(runtime);
    QFile::setPermissions(
        runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(dir.filePath(QStringLiteral("Documents"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

// The tests' own outlet (tests/fixtures/outlet): its data and pictures, which the fake
// back-office serves. It began as a copy of the sample back-office's outlet and does not follow it.
inline QString outletFixtureFolder()
{
    return qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet");
}

// An installation file in `dir` for a start without a desktop session, named by
// KIOSK_INSTALLATION_FILE: secrets in an owner-only file, the reachability probe on a closed
// loopback port and no name lookups. Returns its path, empty when it could not be written.
inline QString useHeadlessInstallation(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("installation.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(R"({"secure_storage_backend": "file",
            "reachability_primary_endpoint": "127.0.0.1:9",
            "reachability_secondary_endpoint": "127.0.0.1:9",
            "reachability_lookup_host": "127.0.0.1",
            "qr_probe_host": "127.0.0.1"})")
            < 0)
        return {};
    qputenv("KIOSK_INSTALLATION_FILE", QFile::encodeName(path));
    return path;
}
