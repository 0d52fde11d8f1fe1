// A scene's frame through Blend2D's C++ interface: every picture premultiplied
// once into a PRGB32 image (a grey picture with three equal channels); fills
// at full opacity that are opaque and Normal as SRC_COPY, other records as
// SRC_OVER (Normal) or PLUS (Add) with the record's opacity as global alpha.
// Benchmark thread only.
#include "bench/blend2d_scene.h"

#include "bench/premultiplied.h"
#include "pixels/colour.h"

#include <blend2d/blend2d.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvor::bench {
namespace {

void check(BLResult result, const char* what) {
  if (result != BL_SUCCESS)
    throw std::runtime_error(std::string("Blend2D: ") + what + " failed, error " + std::to_string(result));
}

BLImage premultipliedPicture(const IImage& source) {
  BLImage picture;
  check(picture.create(source.getWidth(), source.getHeight(), BL_FORMAT_PRGB32), "create");
  BLImageData data{};
  check(picture.make_mutable(&data), "make_mutable");
  std::vector<std::uint32_t> const pixels = premultipliedPixels(source);
  auto const rowBytes = static_cast<std::size_t>(source.getWidth()) * sizeof(std::uint32_t);
  for (std::int32_t y = 0; y < source.getHeight(); ++y) {
    std::memcpy(static_cast<std::uint8_t*>(data.pixel_data) + y * data.stride,
                pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(source.getWidth()), rowBytes);
  }
  return picture;
}

// One record as one Blend2D call and the state it is drawn under.
struct Operation {
  BLCompOp op;
  double alpha;
  BLRectI rect;
  const BLImage* picture;  // null for a fill
  BLRgba32 colour;
};

class Blend2DFrameImpl final : public Blend2DFrame {
 public:
  Blend2DFrameImpl(std::span<const DrawRecord> records, std::int32_t width, std::int32_t height,
                   std::uint32_t drawingThreads)
      : frame(width, height, BL_FORMAT_XRGB32) {
    for (const DrawRecord& record : records) {
      if (record.opacity == 0 || (record.blendMode != Normal && record.blendMode != Add)) continue;
      BLCompOp const op = record.blendMode == Add ? BL_COMP_OP_PLUS : BL_COMP_OP_SRC_OVER;
      double const alpha = record.opacity / 255.0;
      BLRectI const rect(record.rect.left, record.rect.top, record.rect.right - record.rect.left,
                         record.rect.bottom - record.rect.top);
      if (record.kind == DrawKind::Image) {
        // Keyed by the picture, so that each is converted once.
        auto [entry, added] = pictures.try_emplace(record.image);
        if (added) entry->second = premultipliedPicture(*record.image);
        operations.push_back({op, alpha, rect, &entry->second, BLRgba32()});
      } else if (record.kind == DrawKind::FillRect) {
        std::uint32_t const alphaByte = alphaOf(record.colour);
        bool const opaque = alphaByte == 255 && record.opacity == 255 && record.blendMode == Normal;
        operations.push_back({opaque ? BL_COMP_OP_SRC_COPY : op, alpha, rect, nullptr,
                              BLRgba32((toPixel(record.colour) & 0xFFFFFFu) | alphaByte << 24)});
      }
    }
    BLContextCreateInfo info{};
    // 0 asks for synchronous drawing on the caller's thread.
    info.thread_count = drawingThreads > 1 ? drawingThreads : 0;
    check(context.begin(frame, info), "begin");
  }
  ~Blend2DFrameImpl() override { context.end(); }
  Blend2DFrameImpl(const Blend2DFrameImpl&) = delete;
  Blend2DFrameImpl& operator=(const Blend2DFrameImpl&) = delete;

  void compose() override {
    // Each state change only where the next call needs it, as a client would.
    BLCompOp currentOp = BL_COMP_OP_MAX_VALUE;
    double currentAlpha = -1;
    for (const Operation& o : operations) {
      if (o.op != currentOp) context.set_comp_op(currentOp = o.op);
      if (o.alpha != currentAlpha) context.set_global_alpha(currentAlpha = o.alpha);
      if (o.picture) {
        context.blit_image(BLPointI(o.rect.x, o.rect.y), *o.picture);
      } else {
        context.fill_rect(o.rect, o.colour);
      }
    }
    context.flush(BL_CONTEXT_FLUSH_SYNC);
  }

  void copyTo(IImage& target) const override {
    BLImageData data{};
    check(frame.get_data(&data), "get_data");
    std::int32_t const width = (std::min)(target.getWidth(), data.size.w);
    std::int32_t const height = (std::min)(target.getHeight(), data.size.h);
    std::uint8_t* rows = target.lockPixels();
    for (std::int32_t y = 0; y < height; ++y) {
      std::memcpy(rows + y * target.getPitch(), static_cast<const std::uint8_t*>(data.pixel_data) + y * data.stride,
                  static_cast<std::size_t>(width) * 4);
    }
    target.unlockPixels();
  }

 private:
  BLImage frame;
  BLContext context;
  std::map<const IImage*, BLImage> pictures;
  std::vector<Operation> operations;
};

}  // namespace

bool blend2dBuiltIn() { return true; }

std::unique_ptr<Blend2DFrame> makeBlend2DFrame(std::span<const DrawRecord> records, std::int32_t width,
                                               std::int32_t height, std::uint32_t drawingThreads) {
  return std::make_unique<Blend2DFrameImpl>(records, width, height, drawingThreads);
}

}  // namespace zelvor::bench
