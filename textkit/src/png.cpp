// PNG snapshots: each cell drawn 8 x 8 pixels from the model's loaded shapes
// in the colours of its palette, through libpng.
#include "textkit/png.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "textkit/failure.hpp"

namespace textkit {

void WritePng(const ScreenModel& m, int page, const std::string& path) {
  const int width = kColumns * 8;
  const int height = m.rows * 8;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 3));
  for (int row = 1; row <= m.rows; ++row) {
    for (int col = 1; col <= kColumns; ++col) {
      const Cell cell = m.At(page, row, col);
      const Rgb fg = EgaColour(m.palette[static_cast<std::size_t>(AttrFg(cell.attr))]);
      const Rgb bg = EgaColour(m.palette[static_cast<std::size_t>(AttrBg(cell.attr))]);
      for (int y = 0; y < 8; ++y) {
        const std::uint8_t bits = m.shapes[static_cast<std::size_t>(cell.ch * 8 + y)];
        for (int x = 0; x < 8; ++x) {
          const Rgb& c = (bits & (0x80 >> x)) ? fg : bg;
          const auto at =
              static_cast<std::size_t>((((row - 1) * 8 + y) * width + (col - 1) * 8 + x) * 3);
          pixels[at] = c.r;
          pixels[at + 1] = c.g;
          pixels[at + 2] = c.b;
        }
      }
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) FailFromErrno(errno, path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    Fail(FailCode::kPathFileAccess, "png " + path);
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, pixels.data() + static_cast<std::size_t>(y * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) Fail(FailCode::kPathFileAccess, "png " + path);
}

}  // namespace textkit
