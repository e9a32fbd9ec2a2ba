#include "host/core/Document.h"
namespace shado::host {
struct Document::Impl {};
Document::Document() : d_(std::make_unique<Impl>()) {}
Document::~Document() = default;
std::unique_ptr<Document> Document::load(const std::string&) { throw DxfError("not implemented yet"); }
}
