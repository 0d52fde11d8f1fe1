// A scene's frame through SDL2's software renderer: an SDL_Surface of the
// frame's size and SDL_CreateSoftwareRenderer on it, no window and no video
// subsystem. Pictures become straight-alpha ARGB8888 textures once; each
// picture record is one SDL_RenderCopyEx with its transform (transformOf),
// colour mod (the tint) and alpha mod (the opacity), blended with
// SDL_BLENDMODE_BLEND for Normal and SDL_BLENDMODE_ADD for Add, nearest
// scaling; fills are SDL_RenderFillRect. Records in other modes are skipped
// (the scene has none). Benchmark thread only.
//
// SDL turns a picture about the centre of the rectangle it is given, which
// for a quarter turn is the destination rectangle with width and height
// exchanged; the scene's sprites are square, so both are the same.
#include "bench/sdl2_scene.h"

#include "image/image.h"
#include "pixels/colour.h"

#include <SDL.h>

#include <map>
#include <memory>
#include <vector>

namespace zelvor::bench {
namespace {

struct SurfaceRelease {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct RendererRelease {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureRelease {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

// A picture of any of zelvor's layouts as straight-alpha ARGB8888 words.
std::vector<std::uint32_t> straightPixels(const IImage& source) {
  std::int32_t const width = source.getWidth();
  std::int32_t const height = source.getHeight();
  std::int32_t const bytes = bytesPerPixel(source.getFormat());
  const std::uint8_t* const rows = source.lockPixelsConst();
  std::vector<std::uint32_t> pixels;
  pixels.reserve(std::size_t(width) * std::size_t(height));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = rows + std::ptrdiff_t{y} * source.getPitch() + std::ptrdiff_t{x} * bytes;
      std::uint32_t blue = p[0], green = p[0], red = p[0], alpha = 255;
      switch (source.getFormat()) {
        case GrayAlpha16: alpha = p[1]; break;
        case Bgra32: alpha = p[3]; [[fallthrough]];
        case Bgr24:
        case Bgrx32: green = p[1], red = p[2]; break;
        default: break;
      }
      pixels.push_back(alpha << 24 | red << 16 | green << 8 | blue);
    }
  }
  source.unlockPixelsConst();
  return pixels;
}

struct Copy {
  SDL_Texture* texture;  // null for a fill
  SDL_BlendMode blend;
  std::uint8_t opacity;
  SpriteTransform transform;
  SDL_Rect destination;  // as SDL places it before turning
  SDL_Color fill;
};

SDL_Rect sdlRect(const Rect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

class Sdl2FrameImpl final : public Sdl2Frame {
 public:
  Sdl2FrameImpl(std::unique_ptr<SDL_Surface, SurfaceRelease> frame,
                std::unique_ptr<SDL_Renderer, RendererRelease> renderer, std::span<const DrawRecord> records)
      : frame(std::move(frame)), renderer(std::move(renderer)) {
    std::map<const IImage*, SDL_Texture*> pictures;
    for (std::size_t index = 0; index < records.size(); ++index) {
      const DrawRecord& record = records[index];
      if (record.opacity == 0 || (record.blendMode != Normal && record.blendMode != Add)) continue;
      SDL_BlendMode const blend = record.blendMode == Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
      if (record.kind == DrawKind::FillRect) {
        std::uint32_t const pixel = toPixel(record.colour);
        auto const alpha = static_cast<std::uint8_t>(alphaOf(record.colour) * record.opacity / 255);
        copies.push_back({nullptr,
                          blend,
                          record.opacity,
                          {},
                          sdlRect(record.rect),
                          {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                           static_cast<std::uint8_t>(pixel), alpha}});
      } else if (record.kind == DrawKind::Image && record.image) {
        SDL_Texture*& texture = pictures[record.image];
        if (!texture) texture = textureOf(*record.image);
        if (!texture) continue;
        SpriteTransform const t = transformOf(index, record);
        SDL_Rect destination = sdlRect(t.destination);
        if (t.quarterTurns % 2 == 1) {
          destination = {destination.x + (destination.w - destination.h) / 2,
                         destination.y + (destination.h - destination.w) / 2, destination.h, destination.w};
        }
        copies.push_back({texture, blend, record.opacity, t, destination, {}});
      }
    }
  }

  void compose() override {
    SDL_Renderer* const r = renderer.get();
    for (const Copy& c : copies) {
      if (!c.texture) {
        SDL_SetRenderDrawBlendMode(r, c.fill.a == 255 && c.blend == SDL_BLENDMODE_BLEND ? SDL_BLENDMODE_NONE : c.blend);
        SDL_SetRenderDrawColor(r, c.fill.r, c.fill.g, c.fill.b, c.fill.a);
        SDL_RenderFillRect(r, &c.destination);
        continue;
      }
      SDL_SetTextureBlendMode(c.texture, c.blend);
      SDL_SetTextureAlphaMod(c.texture, c.opacity);
      SDL_SetTextureColorMod(c.texture, c.transform.tint[0], c.transform.tint[1], c.transform.tint[2]);
      int const flip = (c.transform.flipHorizontally ? SDL_FLIP_HORIZONTAL : 0) |
                       (c.transform.flipVertically ? SDL_FLIP_VERTICAL : 0);
      SDL_RenderCopyEx(r, c.texture, nullptr, &c.destination, 90.0 * c.transform.quarterTurns, nullptr,
                       static_cast<SDL_RendererFlip>(flip));
    }
    // The renderer queues its commands; this runs them into the surface.
    SDL_RenderFlush(r);
  }

 private:
  SDL_Texture* textureOf(const IImage& image) {
    SDL_Texture* const texture = SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                   image.getWidth(), image.getHeight());
    if (!texture) return nullptr;
    textures.emplace_back(texture);
    std::vector<std::uint32_t> const pixels = straightPixels(image);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), image.getWidth() * 4);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return texture;
  }

  std::unique_ptr<SDL_Surface, SurfaceRelease> frame;
  std::unique_ptr<SDL_Renderer, RendererRelease> renderer;
  std::vector<std::unique_ptr<SDL_Texture, TextureRelease>> textures;
  std::vector<Copy> copies;
};

}  // namespace

bool sdl2BuiltIn() { return true; }

std::unique_ptr<Sdl2Frame> makeSdl2Frame(std::span<const DrawRecord> records, std::int32_t width, std::int32_t height) {
  std::unique_ptr<SDL_Surface, SurfaceRelease> frame(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
  if (!frame) return nullptr;
  std::unique_ptr<SDL_Renderer, RendererRelease> renderer(SDL_CreateSoftwareRenderer(frame.get()));
  if (!renderer) return nullptr;
  return std::make_unique<Sdl2FrameImpl>(std::move(frame), std::move(renderer), records);
}

}  // namespace zelvor::bench
