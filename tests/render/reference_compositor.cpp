// The plain full-frame compositor of the render tests; see
// reference_compositor.h. Used on the test's thread only.
#include "tests/render/reference_compositor.h"

#include "tests/pixels/reference_model.h"
#include "tests/pixels/transform_model.h"

#include <algorithm>
#include <cstdio>

namespace zelvor::testing {

namespace {

// Blends one 0x00RRGGBB pixel with the model's arithmetic.
void blendInto(std::uint32_t& pixel, std::int32_t mode, int blue, int green, int red, bool hasAlpha, int alpha,
               std::uint8_t opacity) {
  // Only the low three bytes take part. The fourth starts as 0 and is dropped on repacking, so the
  // result's top byte is always 0.
  std::uint8_t bytes[4] = {std::uint8_t(pixel), std::uint8_t(pixel >> 8), std::uint8_t(pixel >> 16), 0};
  // The weight combines opacity with the source alpha, when there is one.
  model::blendPixel(bytes, mode, blue, green, red, model::weight(opacity, hasAlpha, alpha));
  pixel = std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[0];
}

// The picture as the transform model reads it: its bytes copied.
model::SourceFrame sourceOf(const IImage& image) {
  // Copies pitch × height bytes, a negative height counting as 0. The lock is held only for the
  // copy.
  model::SourceFrame source{image.getWidth(), image.getHeight(), image.getPitch(), image.getFormat(), {}};
  const std::uint8_t* const bytes = image.lockPixelsConst();
  source.bytes.assign(bytes, bytes + std::size_t(image.getPitch()) * std::size_t(std::max(image.getHeight(), 0)));
  image.unlockPixelsConst();
  return source;
}

// A picture drawn mirrored, turned, stretched or tinted, by the transform
// model's samples, one pixel at a time.
void composeTransformed(Frame& frame, const DrawRecord& record, std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom) {
  const IImage& image = *record.image;
  // Formats above 4 draw nothing; read unsigned, negative ones count as above 4.
  if (static_cast<std::uint32_t>(image.getFormat()) > 4) return;
  model::SourceFrame const source = sourceOf(image);
  std::uint32_t const tint = record.transform.tint;
  // The tint is split from 0x00RRGGBB into red, green and blue.
  model::Transform const t{record.transform.part,   record.rect,
                           record.transform.flip,   record.transform.turns,
                           record.transform.linear, record.transform.tinted,
                           int(tint >> 16 & 0xFF),  int(tint >> 8 & 0xFF),
                           int(tint & 0xFF),        record.blendMode,
                           record.opacity};
  // Only GrayAlpha16 and Bgra32 carry alpha; a Bgrx32 pixel's fourth byte does not weigh in.
  bool const hasAlpha = image.getFormat() == GrayAlpha16 || image.getFormat() == Bgra32;
  for (std::int32_t y = top; y < bottom; ++y) {
    for (std::int32_t x = left; x < right; ++x) {
      model::Sample s{};
      // Coordinates are relative to the record's rect. Where sample returns false, the pixel is
      // left as it is.
      if (!model::sample(source, t, x - record.rect.left, y - record.rect.top, s)) continue;
      blendInto(frame.pixels[std::size_t(y) * std::size_t(frame.width) + std::size_t(x)], record.blendMode, s.blue,
                s.green, s.red, hasAlpha, s.fourth, record.opacity);
    }
  }
}

void composeRecord(Frame& frame, const DrawRecord& record) {
  // Zero opacity or a mode above 4 draws nothing. -1 counts as above 4, since it converts to the
  // largest unsigned value.
  if (record.opacity == 0 || static_cast<std::uint32_t>(record.blendMode) > 4) return;
  const Rect& r = record.rect;
  // Clamped to the frame, then to the clip. An inverted or off-screen rect leaves left >= right or
  // top >= bottom, so no pixel is touched.
  std::int32_t left = std::max(r.left, 0), right = std::min(r.right, frame.width);
  std::int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, frame.height);
  if (record.clipped) {
    left = std::max(left, record.clip.left);
    right = std::min(right, record.clip.right);
    top = std::max(top, record.clip.top);
    bottom = std::min(bottom, record.clip.bottom);
  }
  if (record.kind == DrawKind::Image && record.transformed) {
    composeTransformed(frame, record, left, top, right, bottom);
    return;
  }
  for (std::int32_t y = top; y < bottom; ++y) {
    for (std::int32_t x = left; x < right; ++x) {
      std::uint32_t& pixel = frame.pixels[std::size_t(y) * std::size_t(frame.width) + std::size_t(x)];
      if (record.kind == DrawKind::FillRect) {
        model::ColourInfo const c = model::describe(record.colour);
        blendInto(pixel, record.blendMode, c.blue, c.green, c.red, c.hasAlpha, c.alpha, record.opacity);
      } else if (record.kind == DrawKind::Image) {
        const IImage& image = *record.image;
        if (static_cast<std::uint32_t>(image.getFormat()) > 4) return;
        // A pixel whose source lies outside the picture shows nothing.
        std::int64_t const sx = std::int64_t{record.origin.x} + x - r.left;
        std::int64_t const sy = std::int64_t{record.origin.y} + y - r.top;
        if (sx < 0 || sy < 0 || sx >= image.getWidth() || sy >= image.getHeight()) continue;
        // Locks and unlocks once per pixel read.
        const std::uint8_t* bytes = image.lockPixelsConst() + std::size_t(sy) * std::size_t(image.getPitch()) +
                                    std::size_t(sx) * std::size_t(model::bytesPerPixel(image.getFormat()));
        model::SourcePixel const s = model::convert(image.getFormat(), bytes);
        image.unlockPixelsConst();
        blendInto(pixel, record.blendMode, s.blue, s.green, s.red, s.hasAlpha, s.alpha, record.opacity);
      } else {
        // A kind of neither sort draws nothing.
        return;
      }
    }
  }
}

}  // namespace

void composeReference(Frame& frame, const std::vector<DrawRecord>& records) {
  // Each record draws over the ones before it, so the list must be in drawing order, as
  // visibleRecords gives it.
  for (const DrawRecord& record : records) composeRecord(frame, record);
}

std::string firstDifference(const Frame& expected, const std::vector<std::uint32_t>& actual) {
  if (actual.size() != expected.pixels.size()) {
    return "frame has " + std::to_string(actual.size()) + " pixels, expected " + std::to_string(expected.pixels.size());
  }
  std::size_t first = actual.size(), count = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // Only the low 24 bits are compared, so the fourth byte may hold anything.
    if (((actual[i] ^ expected.pixels[i]) & 0xFFFFFF) == 0) continue;
    if (count++ == 0) first = i;
  }
  if (count == 0) return {};
  char text[160];
  // Reports the first differing pixel as (x, y) together with the count of all differing pixels.
  std::snprintf(text, sizeof text, "pixel (%zu, %zu) is 0x%06X, expected 0x%06X (%zu pixels differ)",
                first % std::size_t(expected.width), first / std::size_t(expected.width), actual[first] & 0xFFFFFF,
                expected.pixels[first] & 0xFFFFFF, count);
  return text;
}

std::uint8_t randomByte(std::mt19937& random) {
  // 0 and 255 each come one time in four, any byte otherwise. The second draw is made only then,
  // so calls take one or two draws from the generator.
  switch (random() % 4) {
    case 0: return 0;
    case 1: return 255;
    default: return static_cast<std::uint8_t>(random());
  }
}

std::shared_ptr<Image> makeRandomImage(PixelFormat format, std::int32_t width, std::int32_t height,
                                       std::mt19937& random) {
  auto image = std::make_shared<Image>(width, height, format);
  std::uint8_t* pixels = image->lockPixels();
  // height × pitch bytes, the row padding included, all random.
  std::size_t const size = std::size_t(height) * std::size_t(image->getPitch());
  for (std::size_t i = 0; i < size; ++i) pixels[i] = randomByte(random);
  image->unlockPixels();
  return image;
}

}  // namespace zelvor::testing
