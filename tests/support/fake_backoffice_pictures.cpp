/*
 * Turns placeholder picture names in JSON data into loopback addresses, and answers the requests
 * those addresses lead to with the files' bytes from disk; the two halves have to agree on the
 * path "/pictures/".
 */
#include "support/fake_backoffice_pictures.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace kiosktest {

void pointPicturesAt(nlohmann::ordered_json &value, const std::string &base)
{
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        const std::string prefix = kSamplePicturePrefix;
        if (text.rfind(prefix, 0) == 0)
            value = base + "/pictures/" + text.substr(prefix.size());
        return;
    }
    if (value.is_structured()) {
        for (auto &child : value)
            pointPicturesAt(child, base);
    }
}

std::optional<ScriptedReply> answerPicture(const std::string &folder, const std::string &path)
{
    const std::string prefix = "/pictures/";
    if (path.rfind(prefix, 0) != 0)
        return std::nullopt;
    const std::string name = path.substr(prefix.size());
    ScriptedReply missing;
    missing.status = 404;
    missing.body = R"({"success":false,"message":"Not found"})";
    // A plain file name only: nothing above or beside the pictures folder is served.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos
        || name.find("..") != std::string::npos)
        return missing;
    QFile file(QDir(QString::fromStdString(folder)).filePath(QStringLiteral("pictures/"))
        + QString::fromStdString(name));
    // An empty folder is turned down before the open, because the path would then be looked up
    // relative to the working directory.
    if (folder.empty() || !file.open(QIODevice::ReadOnly))
        return missing;
    const QByteArray bytes = file.readAll();
    ScriptedReply reply;
    reply.body = bytes.toStdString();
    reply.contentType = name.ends_with(".png") ? "image/png" : "application/octet-stream";
    reply.headers.push_back({"Cache-Control", "max-age=86400"});
    return reply;
}

} // namespace kiosktest
