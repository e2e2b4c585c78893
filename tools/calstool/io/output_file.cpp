/*
 * Takes one output from its first byte to its final name. With place_ set, the file work is handed
 * to that place; without it, the bytes go straight to the name. BeginWrite or OpenBytes comes
 * first and Commit last, with either Complete, or Release and then Sync, allowed between them.
 */
#include "io/output_file.h"

#include "driver/tool_error.h"
#include "io/names.h"
#include "driver/wide_text.h"

namespace calstool {

OutputTarget::OutputTarget(const Driver &driver, std::string name, LinksAtOutputs links)
    : driver_(driver), name_(std::move(name)) {
  if (IsUrl(name_))
    throw ToolError(name_, "cannot write to a URL: give a local file as the output");
  if (IsLocalName(name_))
    place_ = std::make_unique<OutputPlace>(LocalPath(name_), name_, links);
}

OutputTarget::~OutputTarget() {
  bytes_.reset();
  if (place_ || !begun_ || committed_)
    return; // a local file's temporary file goes with its place
  try {
    WString wide = WideFromUtf8(name_, name_);
    driver_.streams().remove(wide.c_str(), 0);
  } catch (...) {
    // Nothing more can be done for a name that cannot be converted.
  }
}

const std::string &OutputTarget::BeginWrite() {
  // Until this is set the destructor leaves a routed name alone, so a target that never began
  // removes nothing.
  begun_ = true;
  return place_ ? place_->temporary() : name_;
}

ByteOutput &OutputTarget::OpenBytes() {
  bytes_ = std::make_unique<ByteOutput>(driver_, BeginWrite(), name_);
  return *bytes_;
}

void OutputTarget::Complete() {
  if (completed_)
    return;
  if (bytes_)
    bytes_->Close();
  if (place_)
    place_->Sync();
  completed_ = true;
}

void OutputTarget::Release() {
  if (bytes_)
    bytes_->Close();
  if (place_)
    place_->Release();
  completed_ = true;
}

void OutputTarget::Sync() {
  if (place_)
    place_->Sync();
}

void OutputTarget::Commit() {
  if (bytes_ && !completed_)
    bytes_->Close();
  if (place_)
    place_->Install();
  // Set last, so that after a close that throws the destructor still removes a routed name.
  committed_ = true;
}

} // namespace calstool
