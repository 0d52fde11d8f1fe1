// A scene's frame through pixman: straight alpha converted to premultiplied
// once at load; opaque fills at full opacity (the white background, the
// demonstration's red square) as SRC, pictures and translucent fills as OVER
// with a solid mask of their opacity, the flakes as ADD with a solid mask.
// Benchmark thread only.
#include "bench/pixman_scene.h"

#include "bench/premultiplied.h"
#include "image/image.h"
#include "pixels/colour.h"

#include <pixman.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace zelvor::bench {
namespace {

// The deleter drops the unique_ptr's reference through pixman_image_unref.
struct ImageRelease {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, ImageRelease>;

// A picture of any of zelvor's layouts as premultiplied a8r8g8b8.
PixmanImage premultiplied(const IImage& source) {
  std::int32_t const width = source.getWidth(), height = source.getHeight();
  // The stride is width × 4 with no row padding, so the packed pixel vector copies straight into
  // pixman's buffer.
  PixmanImage image{pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, nullptr, width * 4)};
  std::vector<std::uint32_t> const pixels = premultipliedPixels(source);
  std::copy(pixels.begin(), pixels.end(), reinterpret_cast<std::uint32_t*>(pixman_image_get_data(image.get())));
  return image;
}

PixmanImage solid(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
  // Multiplying by 257 widens 8 bits to pixman's 16: 255 becomes 65535 and 128 becomes 32896.
  pixman_color_t const colour{static_cast<std::uint16_t>(red * 257), static_cast<std::uint16_t>(green * 257),
                              static_cast<std::uint16_t>(blue * 257), static_cast<std::uint16_t>(alpha * 257)};
  return PixmanImage{pixman_image_create_solid_fill(&colour)};
}

// One record as one pixman call: operator, source and (optional) mask.
struct Operation {
  // The source and mask pointers are not owned here; they point into the frame's images vector.
  pixman_op_t op;
  pixman_image_t* source;
  pixman_image_t* mask;
  Rect rect;
};

class PixmanFrameImpl final : public PixmanFrame {
 public:
  PixmanFrameImpl(std::span<const DrawRecord> records, std::int32_t width, std::int32_t height)
      : width(width),
        height(height),
        frame(pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, width * 4)) {
    // Records that share one IImage share one premultiplied pixman image, so each picture is
    // converted once.
    std::map<const IImage*, pixman_image_t*> pictures;
    for (const DrawRecord& record : records) {
      // Records with zero opacity are skipped, and so is every mode other than Normal and Add.
      if (record.opacity == 0 || (record.blendMode != Normal && record.blendMode != Add)) continue;
      pixman_op_t const op = record.blendMode == Add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
      // Full opacity needs no mask. Otherwise a solid mask with alpha equal to the opacity, such
      // as 128, scales the source.
      pixman_image_t* mask = record.opacity == 255 ? nullptr : keep(solid(0, 0, 0, record.opacity));
      if (record.kind == DrawKind::Image) {
        auto& picture = pictures[record.image];
        if (!picture) picture = keep(premultiplied(*record.image));
        operations.push_back({op, picture, mask, record.rect});
      } else if (record.kind == DrawKind::FillRect) {
        std::uint32_t const pixel = toPixel(record.colour);
        std::uint32_t const alpha = alphaOf(record.colour);
        // The fill's own alpha replaces the opacity mask with their product. For alpha 160 and
        // opacity 128, 20480 / 255 gives 80.
        if (alpha != 255) {
          // Straight colour with its alpha folded into the mask.
          mask = keep(solid(0, 0, 0, alpha * record.opacity / 255));
        }
        // Only an unmasked Normal fill becomes SRC, which copies the colour without blending. An
        // opaque Add fill stays ADD.
        bool const opaque = !mask && record.blendMode == Normal;
        // The source colour is always fully opaque; any translucency comes from the mask alone.
        operations.push_back({opaque ? PIXMAN_OP_SRC : op,
                              keep(solid(pixel >> 16 & 255, pixel >> 8 & 255, pixel & 255, 255)), mask, record.rect});
      }
    }
    // A full-height band until composeBands first asks for another height.
    band.reset(pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, width * 4));
  }

  void composeWholeFrame() override {
    // Operations run in record order, so each later one lands over the earlier ones.
    for (const Operation& o : operations) composite(o, frame.get(), 0);
  }

  void composeBands(std::int32_t bandRows) override {
    if (bandRows != bandImageRows) {
      band.reset(pixman_image_create_bits(PIXMAN_x8r8g8b8, width, bandRows, nullptr, width * 4));
      bandImageRows = bandRows;
    }
    // The last band may be short: 600 rows in bands of 64 gives nine full bands and one of 24
    // rows. The same band image is reused for each band without being cleared.
    for (std::int32_t top = 0; top < height; top += bandRows) {
      std::int32_t const bottom = std::min(height, top + bandRows);
      for (const Operation& o : operations) {
        // Operations that do not reach into the band's rows are skipped.
        if (o.rect.bottom <= top || o.rect.top >= bottom) continue;
        composite(o, band.get(), top);
      }
    }
  }

 private:
  // The images vector takes ownership. The returned pointer stays valid when the vector grows,
  // because each pixman image itself does not move.
  pixman_image_t* keep(PixmanImage image) { return images.emplace_back(std::move(image)).get(); }

  static void composite(const Operation& o, pixman_image_t* target, std::int32_t top) {
    // Subtracting top moves the rectangle into the band image's rows, and pixman clips whatever
    // falls outside that image. Sources and masks are read from their own origin.
    pixman_image_composite32(o.op, o.source, o.mask, target, 0, 0, 0, 0, o.rect.left, o.rect.top - top,
                             o.rect.right - o.rect.left, o.rect.bottom - o.rect.top);
  }

  std::int32_t width, height;
  PixmanImage frame;
  PixmanImage band;
  // Starts at −1 so that the first composeBands call always allocates a band of the requested
  // height.
  std::int32_t bandImageRows = -1;
  std::vector<PixmanImage> images;
  std::vector<Operation> operations;
};

}  // namespace

bool pixmanBuiltIn() { return true; }

std::unique_ptr<PixmanFrame> makePixmanFrame(std::span<const DrawRecord> records, std::int32_t width,
                                             std::int32_t height) {
  // The constructor turns every record into its pixman operations up front, so the compose calls
  // only replay them.
  return std::make_unique<PixmanFrameImpl>(records, width, height);
}

}  // namespace zelvor::bench
