/*
 * Reads an update feed with a streaming XML parser and picks its newest entry. parse looks for
 * item elements at any depth, readItem collects the fields of each, and latest compares the
 * collected versions.
 */
#include "corvantakiosk/common/updater/appcast.h"

#include "corvantakiosk/common/updater/version_comparison.h"

#include <QXmlStreamReader>

namespace corvanta::updater {

namespace {

// The feed's own attributes and elements are matched by their written names, so that a feed
// that forgets to declare its prefix still reads.
const QString kVersion = QStringLiteral("sparkle:version");
const QString kSignature = QStringLiteral("sparkle:edSignature");
const QString kReleaseNotes = QStringLiteral("sparkle:releaseNotesLink");

// An attribute that is present but empty counts as missing.
std::optional<QString> attribute(const QXmlStreamAttributes &attributes, const QString &name)
{
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.qualifiedName() == name && !a.value().isEmpty())
            return a.value().toString();
    }
    return std::nullopt;
}

// Expects the reader on the item's start tag and leaves it on the matching end tag. Each branch
// must consume its child element completely, or the loop would lose its place in the item.
AppcastItem readItem(QXmlStreamReader &xml)
{
    AppcastItem item;
    std::optional<QString> enclosureVersion;
    while (xml.readNextStartElement()) {
        const QString name = xml.qualifiedName().toString();
        if (name == kVersion) {
            item.version = xml.readElementText().trimmed();
        } else if (name == kReleaseNotes) {
            const QString link = xml.readElementText().trimmed();
            if (!link.isEmpty() && !item.releaseNotesUrl)
                item.releaseNotesUrl = link;
        } else if (name == QLatin1String("enclosure")) {
            const auto attributes = xml.attributes();
            const auto url = attribute(attributes, QStringLiteral("url"));
            // Address, signature and version are taken from the same enclosure, so the signature
            // belongs to the file that gets downloaded.
            if (url && !item.downloadUrl) {
                item.downloadUrl = url;
                item.edSignature = attribute(attributes, kSignature);
                enclosureVersion = attribute(attributes, kVersion);
            }
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    // The version element wins; the enclosure's attribute only fills in when that is missing or
    // blank.
    if (item.version.isEmpty() && enclosureVersion)
        item.version = *enclosureVersion;
    return item;
}

} // namespace

Appcast Appcast::parse(const QString &text)
{
    Appcast feed;
    QXmlStreamReader xml(text);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.qualifiedName() == QLatin1String("item")) {
            AppcastItem item = readItem(xml);
            if (!item.version.isEmpty())
                feed.items.append(std::move(item));
        }
    }
    // The loop also stops at a syntax error, so this test must follow it; items read before the
    // error are discarded.
    if (xml.hasError()) {
        throw AppcastError("The update feed is not a valid XML document (line "
            + std::to_string(xml.lineNumber()) + "): " + xml.errorString().toStdString());
    }
    return feed;
}

std::optional<AppcastItem> Appcast::latest() const
{
    if (items.isEmpty())
        return std::nullopt;
    AppcastItem newest = items.first();
    for (qsizetype i = 1; i < items.size(); ++i) {
        // The second argument is the candidate: true means it is newer than the first.
        if (isNewerVersion(newest.version, items[i].version))
            newest = items[i];
    }
    return newest;
}

} // namespace corvanta::updater
