#include "corvantakiosk/utils/image_cache.h"

#include <QPixmapCache>

namespace corvanta {

// Qt counts this cache in kilobytes, so the default 67108864 bytes is set as 65536.
void applyImageCacheLimits(const ImageCacheLimits &limits)
{
    QPixmapCache::setCacheLimit(int(limits.maxBytes / 1024));
}

qint64 imageCacheByteLimit()
{
    return qint64(QPixmapCache::cacheLimit()) * 1024;
}

} // namespace corvanta
