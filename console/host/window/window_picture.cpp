/*
 * Turns palette-indexed frames into 32-bit pixels and puts them in the window by one of two ways,
 * chosen by which factory function is called. Both ways take their colours from the same palette
 * conversion and keep the converted pixels between draws, so a redraw of an unchanged frame skips
 * that work. What they hold is tied to its surroundings: textures to the renderer and the frame's
 * size, pixels to the surface's format, and a change in either forces a fresh conversion or
 * upload. A draw that shows no picture returns false, on which the window host keeps its changed
 * flag set for the next one.
 */
#include "window_picture.h"

#include <algorithm>

#include "../ega_colours.h"
#include "../kit/scaling.h"
#include "cpu_scaler.h"

namespace console::host {

// Converts the sixteen palette entries once, so that each pixel costs only a table lookup. The
// masks keep every index in range: a pixel of 0x13 takes entry 3.
void frame_colours(const FrameCopy& frame, const SDL_PixelFormat& format,
                   std::vector<std::uint32_t>& out) {
  std::array<std::uint32_t, 16> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb rgb = ega_rgb(frame.palette[i] & 0x3F);
    colours[i] = SDL_MapRGBA(&format, rgb.r, rgb.g, rgb.b, 0xFF);
  }
  out.resize(frame.pixels.size());
  std::transform(frame.pixels.begin(), frame.pixels.end(), out.begin(),
                 [&](std::uint8_t index) { return colours[index & 0x0F]; });
}

namespace {

// Two passes: the frame scaled up by the layout's whole pixels into a target
// texture (nearest), then that texture stretched onto the layout's
// rectangle (linear; for pixel-perfect that rectangle is the texture's own
// size, so each pixel is copied as it is); crt's scanlines drawn over it.
class GpuPicture final : public WindowPicture {
 public:
  explicit GpuPicture(SDL_Renderer* renderer)
      : renderer_(renderer), format_(SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888)) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
      const int w = info.max_texture_width, h = info.max_texture_height;
      // The smaller side, so that a texture within it fits both ways; if only one limit is
      // reported as positive, that one is taken. 16384 by 8192 gives 8192, 0 by 4096 gives 4096,
      // and 0 stays when neither is known.
      max_texture_size_ = (w > 0 && h > 0) ? std::min(w, h) : std::max(w, h);
    }
  }
  // The renderer must still be alive here, since its textures are destroyed; the window host
  // resets the picture before it destroys the renderer.
  ~GpuPicture() override {
    textures_lost();
    SDL_FreeFormat(format_);
  }

  bool draw(const FrameCopy& frame, bool changed, Scaling scaling) override {
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    const Extent source{frame.width, frame.height};
    const Layout layout =
        scaled_layout(scaling, source, {output_width, output_height}, max_texture_size_);
    const Placement& place = layout.place;
    const SDL_Rect destination{place.x, place.y, place.width, place.height};

    SDL_Texture* picture = nullptr;
    const bool targets = SDL_RenderTargetSupported(renderer_);
    if (frame.is_graphics()) {
      // Kept because ensure_texture overwrites the size when it makes a new texture.
      const Extent before = frame_texture_size_;
      if (ensure_texture(frame_texture_, frame_texture_size_, source, SDL_TEXTUREACCESS_STREAMING,
                         SDL_ScaleModeNearest)) {
        // A texture just made holds nothing yet, so the frame is uploaded even when the caller
        // says it has not changed.
        if (changed || !(before == source)) upload(frame);
        picture = frame_texture_;
        // Stretched straight from the frame only where no target can be had.
        SDL_SetTextureScaleMode(frame_texture_, !targets && scaling == Scaling::smooth
                                                    ? SDL_ScaleModeLinear
                                                    : SDL_ScaleModeNearest);
      }
    }
    if (picture && targets) {
      // A 320 x 200 frame with factors 3 and 4 needs a 960 x 800 target.
      const Extent scaled{source.width * layout.factors.width,
                          source.height * layout.factors.height};
      // If the target cannot be made or set, picture stays the frame's own texture and is
      // stretched straight onto the destination.
      if (ensure_texture(scaled_texture_, scaled_texture_size_, scaled, SDL_TEXTUREACCESS_TARGET,
                         SDL_ScaleModeLinear) &&
          SDL_SetRenderTarget(renderer_, scaled_texture_) == 0) {
        SDL_RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
        // Back to the window before the clear below, which would otherwise wipe the scaled
        // texture.
        SDL_SetRenderTarget(renderer_, nullptr);
        picture = scaled_texture_;
      }
    }
    // Set on every draw, because draw_scanlines leaves its own alpha in the draw colour.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (picture) {
      SDL_RenderCopy(renderer_, picture, nullptr, &destination);
      draw_scanlines(scaling, source.height, place);
    }
    SDL_RenderPresent(renderer_);
    // False in the text state too, although the black window has been presented.
    return picture != nullptr;
  }

  void textures_lost() override {
    if (frame_texture_) SDL_DestroyTexture(frame_texture_);
    if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
    frame_texture_ = scaled_texture_ = nullptr;
    frame_texture_size_ = scaled_texture_size_ = {};
  }

 private:
  // Makes the texture again only when it is missing or of another size; a new one has no contents
  // until the caller fills it.
  bool ensure_texture(SDL_Texture*& texture, Extent& size, Extent wanted, int access,
                      SDL_ScaleMode scale_mode) {
    if (texture && size == wanted) return true;
    if (texture) SDL_DestroyTexture(texture);
    texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, wanted.width, wanted.height);
    // Left empty on failure, so that draw sees a different size and uploads once a later attempt
    // succeeds.
    size = texture ? wanted : Extent{};
    if (texture) SDL_SetTextureScaleMode(texture, scale_mode);
    return texture != nullptr;
  }

  // Black at a quarter's alpha over each scanline row, one rectangle each.
  void draw_scanlines(Scaling scaling, int source_rows, const Placement& place) {
    if (scaling != Scaling::crt) return;
    // The rectangles are in window coordinates, so a moved placement outdates them as much as a
    // new height: row 5 in a placement at y 40 lies at 45.
    if (!(scanlines_place_ == place) || scanlines_source_ != source_rows) {
      scanlines_place_ = place;
      scanlines_source_ = source_rows;
      scanlines_.clear();
      for (const int y : scanline_rows(scaling, source_rows, place.height))
        scanlines_.push_back({place.x, place.y + y, place.width, 1});
    }
    if (scanlines_.empty()) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, kScanlineShade);
    SDL_RenderFillRects(renderer_, scanlines_.data(), static_cast<int>(scanlines_.size()));
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  }

  void upload(const FrameCopy& frame) {
    frame_colours(frame, *format_, colours_);
    // The pitch is in bytes: 1280 for a row 320 pixels wide.
    SDL_UpdateTexture(frame_texture_, nullptr, colours_.data(),
                      frame.width * static_cast<int>(sizeof(std::uint32_t)));
  }

  SDL_Renderer* renderer_;
  SDL_PixelFormat* format_;
  SDL_Texture* frame_texture_ = nullptr;   // the frame at its own size
  SDL_Texture* scaled_texture_ = nullptr;  // the frame scaled up by whole pixels
  Extent frame_texture_size_;
  Extent scaled_texture_size_;
  int max_texture_size_ = 0;
  std::vector<std::uint32_t> colours_;
  std::vector<SDL_Rect> scanlines_;  // for the placement and rows below
  Placement scanlines_place_;
  int scanlines_source_ = 0;
};

// One pass on the CPU, straight into the window's surface.
class CpuPicture final : public WindowPicture {
 public:
  explicit CpuPicture(SDL_Window* window) : window_(window) {}

  bool draw(const FrameCopy& frame, bool changed, Scaling scaling) override {
    // The surface is made again whenever the window's size changes.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    // The kept pixels are in the surface's format, so a surface made again in another one needs
    // them converted afresh even for the same frame.
    if (changed || surface->format->format != format_) {
      format_ = surface->format->format;
      frame_colours(frame, *surface->format, colours_);
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const bool graphics = frame.is_graphics();
    // The surface's pitch is in bytes and is passed on in 4-byte pixels, which may be more than
    // its width. In the text state the source is empty.
    scaler_.scale(
        graphics ? std::span<const std::uint32_t>(colours_) : std::span<const std::uint32_t>(),
        graphics ? Extent{frame.width, frame.height} : Extent{},
        static_cast<std::uint32_t*>(surface->pixels), {surface->w, surface->h}, surface->pitch / 4,
        SDL_MapRGBA(surface->format, 0, 0, 0, 0xFF), scaling);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
    return graphics;
  }

 private:
  SDL_Window* window_;
  // Matches no 32-bit surface, so the first draw converts the frame whatever `changed` says.
  Uint32 format_ = SDL_PIXELFORMAT_UNKNOWN;
  CpuScaler scaler_;
  std::vector<std::uint32_t> colours_;
};
}  // namespace

std::unique_ptr<WindowPicture> make_gpu_picture(SDL_Renderer* renderer) {
  return std::make_unique<GpuPicture>(renderer);
}

std::unique_ptr<WindowPicture> make_cpu_picture(SDL_Window* window) {
  // SDL would otherwise put its own renderer behind the surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  // Null sends the window host back to a renderer.
  if (!surface || surface->format->BytesPerPixel != 4) return nullptr;
  return std::make_unique<CpuPicture>(window);
}

}  // namespace console::host
