/*
 * Provides the helpers that every shado-cli subcommand shares. These include number and JSON text,
 * a same-file test, loading drawings while remembering them as inputs, and the guards that stop an
 * output from overwriting an input or another picture. It also covers saving with file-named
 * errors and writing the requested PNG, SVG and PDF pictures. load records each input, and
 * checkNotInput and checkPictureOutputs compare later outputs against those records and each
 * other.
 */
#include "app/cli/CliContext.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/render/Export.h"

namespace shado::cli {

namespace fs = std::filesystem;

std::string NumberText(double v, const char* fmt) {
  char buf[64];
  // Text longer than the 64-byte buffer is truncated by snprintf.
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // When both files exist, equivalent also catches two different paths reaching one file.
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    bool same = fs::equivalent(a, b, ec);
    if (!ec) return same;
  }
  // For a file not yet written, the absolute, normalised paths are compared instead. For example,
  // "out.dxf" and "./out.dxf" then match.
  fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return pa == pb;
}

void Context::addPictureOptions(CLI::App& sub) {
  sub.add_option("--png", pictures.png, "Also write a PNG picture of the drawing")->option_text("FILE");
  sub.add_option("--svg", pictures.svg, "Also write an SVG picture of the drawing")->option_text("FILE");
  sub.add_option("--pdf", pictures.pdf, "Also write a PDF (A3) of the drawing")->option_text("FILE");
  // The pixel count must lie between 16 and 30000. A value outside that range fails the parse.
  sub.add_option("--pixels", pictures.pixels, "Longer side of PNG/SVG pictures in pixels (default 2000)")
      ->check(CLI::Range(16, 30000))
      ->option_text("N");
}

std::unique_ptr<host::Document> Context::load(const std::string& path) {
  // The path is recorded before any check, so it stays protected even when loading fails.
  protectInput(path);
  std::error_code ec;
  if (!fs::exists(path, ec)) throw CliError("cannot open '" + path + "': no such file");
  if (fs::is_directory(path, ec)) throw CliError("cannot open '" + path + "': it is a folder");
  try {
    return host::Document::load(path);
  } catch (const host::DxfError& e) {
    throw CliError("cannot read '" + path + "': " + e.what());
  }
}

void Context::protectInput(const std::string& path) { inputs_.push_back(path); }

void Context::checkNotInput(const std::string& path, const char* what) const {
  for (const std::string& in : inputs_)
    if (sameFile(path, in))
      throw CliError(std::string("refusing to write the ") + what + " over the input drawing '" + in + "'");
}

void Context::checkPictureOutputs() const {
  checkNotInput(pictures.png, "PNG picture");
  checkNotInput(pictures.svg, "SVG picture");
  checkNotInput(pictures.pdf, "PDF");
  const std::string* all[] = {&pictures.png, &pictures.svg, &pictures.pdf};
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (!all[i]->empty() && !all[j]->empty() && sameFile(*all[i], *all[j]))
        throw UsageError("two pictures would be written to the same file '" + *all[i] + "'");
}

void Context::saveDrawing(const host::Document& doc, const std::string& path) {
  try {
    doc.save(path);
  } catch (const std::exception& e) {
    // The file's own errors name it already; the others get its name.
    const std::string what = e.what();
    // The error is detected by finding the quoted path in the message. A message that names the
    // file another way gets the prefix added anyway.
    if (what.find("'" + path + "'") != std::string::npos) throw CliError(what);
    throw CliError("cannot write '" + path + "': " + what);
  }
}

void Context::writePictures(const host::Document& doc) {
  if (!pictures.any()) return;
  // The checks run again here, right before the first picture is written. Each format is written
  // on its own, in the order PNG, SVG, PDF.
  checkPictureOutputs();
  host::ExportOptions o;
  o.maxPixels = pictures.pixels;
  o.title = QString::fromStdString(fs::path(doc.sourcePath()).filename().string());
  if (!pictures.png.empty()) host::exportPng(doc, QString::fromStdString(pictures.png), o);
  if (!pictures.svg.empty()) host::exportSvg(doc, QString::fromStdString(pictures.svg), o);
  if (!pictures.pdf.empty()) host::exportPdf(doc, QString::fromStdString(pictures.pdf), o);
}

}  // namespace shado::cli
