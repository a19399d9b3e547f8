#pragma once

#include <QByteArray>
#include <QDir>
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
