// JPEG decoding with libjpeg(-turbo). libjpeg reports errors through a
// callback that must not return; ours longjmps back to the one frame that
// called setjmp, which holds no C++ objects, and the callers turn the saved
// message into an exception.
#include "raster/picture.h"

// jpeglib.h uses FILE and size_t without declaring them.
#include <stdio.h>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (premature end of data, corrupt entropy data, ...) mean the
// picture would come out damaged: they are errors here. Trace messages are
// dropped; nothing is printed.
void EmitMessage(j_common_ptr cinfo, int msg_level) {
  if (msg_level < 0) ErrorExit(cinfo);
}

void NoOutput(j_common_ptr) {}

enum class Mode { kHeader, kDecode };

struct Job {
  const unsigned char* jpeg;
  unsigned long size;
  Mode mode;
  JpegInfo info;
  Surface* dest;
};

// All libjpeg work happens here. Returns false with the message in err on
// failure. Only trivially destructible locals live in this frame, so the
// longjmp out of libjpeg skips no destructor.
bool RunJob(Job* job, ErrorManager* err, unsigned char* row, unsigned long row_size) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err->pub);
  err->pub.error_exit = ErrorExit;
  err->pub.emit_message = EmitMessage;
  err->pub.output_message = NoOutput;
  err->message[0] = '\0';
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, job->jpeg, job->size);
  jpeg_read_header(&cinfo, TRUE);

  JpegInfo& info = job->info;
  info.width = static_cast<int>(cinfo.image_width);
  info.height = static_cast<int>(cinfo.image_height);
  info.components = cinfo.num_components;
  info.bits_per_sample = cinfo.data_precision;
  info.progressive = cinfo.progressive_mode != FALSE;
  info.jfif = cinfo.saw_JFIF_marker != FALSE;
  info.jfif_major = cinfo.JFIF_major_version;
  info.jfif_minor = cinfo.JFIF_minor_version;
  for (int i = 0; i < cinfo.num_components && i < 4; ++i) {
    info.h_samp[i] = cinfo.comp_info[i].h_samp_factor;
    info.v_samp[i] = cinfo.comp_info[i].v_samp_factor;
  }

  if (job->mode == Mode::kDecode) {
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 ||
        static_cast<unsigned long>(cinfo.output_width) * 3 > row_size) {
      std::snprintf(err->message, sizeof err->message,
                    "picture of %u pixels a row does not fit the decoder's row",
                    cinfo.output_width);
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    Surface& dest = *job->dest;
    const int w = static_cast<int>(cinfo.output_width) < dest.Width()
                      ? static_cast<int>(cinfo.output_width)
                      : dest.Width();
    while (cinfo.output_scanline < cinfo.output_height) {
      const int y = static_cast<int>(cinfo.output_scanline);
      JSAMPROW rows[1] = {row};
      jpeg_read_scanlines(&cinfo, rows, 1);
      if (y >= dest.Height()) continue;
      uint32_t* out = dest.Row(y);
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = row + 3 * x;
        out[x] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
      }
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// JPEG rows are at most 65500 pixels wide.
constexpr unsigned long kMaxRowBytes = 65500ul * 3;

void Run(Job& job) {
  ErrorManager err;
  std::vector<unsigned char> row(job.mode == Mode::kDecode ? kMaxRowBytes : 1);
  if (!RunJob(&job, &err, row.data(), row.size()))
    throw std::runtime_error(std::string("JPEG: ") + err.message);
}

}  // namespace

JpegInfo ReadJpegInfo(const unsigned char* jpeg, unsigned long size) {
  Job job{jpeg, size, Mode::kHeader, {}, nullptr};
  Run(job);
  return job.info;
}

void LoadPicture(Surface& dest, const unsigned char* jpeg, unsigned long size) {
  Job job{jpeg, size, Mode::kDecode, {}, &dest};
  Run(job);
}

}  // namespace tw
