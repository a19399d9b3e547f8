#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace corvanta::updater {

// Raised when the update feed cannot be read as a feed document.
class AppcastError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One version that the update feed lists, with the download that belongs to it.
struct AppcastItem
{
    QString version;
    std::optional<QString> downloadUrl; // the item's first enclosure with an address
    std::optional<QString> edSignature; // Base64 Ed25519 signature of that enclosure's file
    std::optional<QString> releaseNotesUrl;
};

// The update feed: every item that names a version, in document order.
struct Appcast
{
    QList<AppcastItem> items;

    // Reads the feed document. Raises AppcastError when it is not well-formed XML.
    static Appcast parse(const QString &text);

    // The newest item: the first one, replaced by each later item whose version is newer
    // (equal versions keep the earlier item). None when the feed lists no version.
    std::optional<AppcastItem> latest() const;
};

} // namespace corvanta::updater
