#include "formats/xmp_records_reader.h"

#include "cals/header_reader.h"
#include "cals/record_text.h"
#include "formats/pdf_predictors.h"
#include "formats/xmp_packet.h"

#include <expat.h>
#include <qpdf/Pipeline.hh>

#include <array>
#include <memory>
#include <new>
#include <optional>

namespace calstool {

namespace {

constexpr char kNameSeparator = ' ';
const std::string kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// The longest record text: every byte of a record written as %HH.
constexpr std::size_t kLongestRecordText = 3 * kRecordBytes;
// What metadata of this many pages can need at most: the record texts,
// their markup, and room for what other writers put beside them.
std::size_t LargestPacket(int page_count) {
  return (1u << 20) + static_cast<std::size_t>(page_count) * kCalsRecordCount * 1024;
}

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Collects the items of the record properties from expat's events: the
// text of each rdf:li inside an rdf:Seq directly inside a record
// property. Anything else in the packet is passed over.
class RecordsCollector {
public:
  RecordsCollector() : parser_(XML_ParserCreateNS(nullptr, kNameSeparator)) {
    if (!parser_)
      throw std::bad_alloc();
    XML_SetUserData(parser_.get(), this);
    XML_SetElementHandler(parser_.get(), &RecordsCollector::Start, &RecordsCollector::End);
    XML_SetCharacterDataHandler(parser_.get(), &RecordsCollector::Text);
  }

  // Parses the next piece of the packet; false once it is not well-formed.
  bool Feed(const char *bytes, std::size_t size, bool last) {
    if (failed_)
      return false;
    if (XML_Parse(parser_.get(), bytes, static_cast<int>(size), last) != XML_STATUS_OK)
      failed_ = true;
    return !failed_;
  }

  std::vector<std::vector<std::string>> Records(int page_count) const {
    if (failed_)
      return {};
    std::vector<std::vector<std::string>> pages(static_cast<std::size_t>(page_count));
    for (const std::optional<std::vector<std::string>> &items : items_) {
      if (!items || items->size() != pages.size())
        return {};
      for (std::size_t page = 0; page < pages.size(); ++page) {
        std::optional<std::string> record = RecordFromText((*items)[page]);
        if (!record)
          return {};
        pages[page].push_back(std::move(*record));
      }
    }
    return pages;
  }

private:
  // The record index that a property's expanded name gives, or -1.
  static int RecordIndex(std::string_view name) {
    std::string_view ns = kCalsRecordsNamespace;
    if (name.substr(0, ns.size()) != ns || name.size() <= ns.size() ||
        name[ns.size()] != kNameSeparator)
      return -1;
    std::string_view local = name.substr(ns.size() + 1);
    for (int index = 0; index < kCalsRecordCount; ++index)
      if (local == RecordPropertyName(index))
        return index;
    return -1;
  }

  static bool IsRdf(std::string_view name, std::string_view local) {
    return name.size() == kRdf.size() + 1 + local.size() && name.substr(0, kRdf.size()) == kRdf &&
           name.substr(kRdf.size() + 1) == local;
  }

  static void Start(void *data, const XML_Char *name, const XML_Char **) {
    auto &self = *static_cast<RecordsCollector *>(data);
    ++self.depth_;
    std::string_view element = name;
    if (self.property_ < 0) {
      int index = RecordIndex(element);
      if (index >= 0) {
        self.property_ = index;
        self.property_depth_ = self.depth_;
        // A second property of the same record makes the pages unclear.
        if (self.items_[static_cast<std::size_t>(index)])
          self.failed_ = true;
        self.items_[static_cast<std::size_t>(index)].emplace();
      }
    } else if (self.depth_ == self.property_depth_ + 1 && IsRdf(element, "Seq")) {
      self.in_seq_ = true;
    } else if (self.in_seq_ && self.depth_ == self.property_depth_ + 2 && IsRdf(element, "li")) {
      self.items_[static_cast<std::size_t>(self.property_)]->emplace_back();
      self.in_item_ = true;
    } else if (self.in_item_) {
      self.failed_ = true; // an item is plain text
    }
  }

  static void End(void *data, const XML_Char *) {
    auto &self = *static_cast<RecordsCollector *>(data);
    if (self.depth_ == self.property_depth_ + 2)
      self.in_item_ = false;
    else if (self.depth_ == self.property_depth_ + 1)
      self.in_seq_ = false;
    else if (self.depth_ == self.property_depth_)
      self.property_ = self.property_depth_ = -1;
    --self.depth_;
  }

  static void Text(void *data, const XML_Char *text, int size) {
    auto &self = *static_cast<RecordsCollector *>(data);
    if (!self.in_item_)
      return;
    std::string &item = self.items_[static_cast<std::size_t>(self.property_)]->back();
    if (item.size() + static_cast<std::size_t>(size) > kLongestRecordText)
      self.failed_ = true;
    else
      item.append(text, static_cast<std::size_t>(size));
  }

  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser_;
  std::array<std::optional<std::vector<std::string>>, kCalsRecordCount> items_;
  int depth_ = 0;
  int property_ = -1; // the record property being read
  int property_depth_ = -1;
  bool in_seq_ = false;
  bool in_item_ = false;
  bool failed_ = false;
};

// The decoded metadata stream, handed to the collector as it comes, up to
// a size; past it the rest is refused.
class CollectorPipeline : public Pipeline {
public:
  CollectorPipeline(RecordsCollector &collector, std::size_t largest)
      : Pipeline("XMP metadata", nullptr), collector_(collector), left_(largest) {}
  void write(unsigned char const *data, size_t len) override {
    if (len > left_)
      throw TooLarge();
    left_ -= len;
    if (!collector_.Feed(reinterpret_cast<const char *>(data), len, false))
      throw TooLarge(); // no use decoding more
  }
  void finish() override { collector_.Feed(nullptr, 0, true); }

  struct TooLarge {};

private:
  RecordsCollector &collector_;
  std::size_t left_;
};

} // namespace

std::vector<std::vector<std::string>> RecordsOfPagesInXmp(std::string_view packet,
                                                          int page_count) {
  RecordsCollector collector;
  collector.Feed(packet.data(), packet.size(), true);
  return collector.Records(page_count);
}

std::vector<std::vector<std::string>> RecordsOfPages(QPDF &pdf, int page_count) {
  try {
    QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
    if (!metadata.isStream())
      return {};
    RefuseLongPredictorRows(metadata, "metadata", "the metadata");
    RecordsCollector collector;
    CollectorPipeline pipeline(collector, LargestPacket(page_count));
    if (!metadata.pipeStreamData(&pipeline, 0, qpdf_dl_generalized))
      return {};
    return collector.Records(page_count);
  } catch (const CollectorPipeline::TooLarge &) {
    return {};
  } catch (const std::bad_alloc &) {
    throw;
  } catch (const std::exception &) {
    return {}; // damaged metadata: the pages do not need it
  }
}

} // namespace calstool
