#pragma once

#include <QtGlobal>

namespace corvanta {

// Bounds of the decoded-image cache.
struct ImageCacheLimits
{
    qint64 maxBytes = 67'108'864; // 64 MiB
    int maxImages = 300;
};

// Applies the limits to the toolkit's shared cache of decoded pictures. Qt bounds that cache
// by size only, so the byte limit is what is set; the picture count has no setting there.
void applyImageCacheLimits(const ImageCacheLimits &limits);
// The byte limit in force.
qint64 imageCacheByteLimit();

} // namespace corvanta
