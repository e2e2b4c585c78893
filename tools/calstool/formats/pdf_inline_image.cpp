/*
 * Turns the short form of an image found inside page content into an ordinary image stream. The
 * dictionary is expanded first; from the result the length of unfiltered data can be worked out,
 * and the same result, with the data, is made into a stream of the PDF. InlineImageStreams keeps a
 * handle to each stream it made and empties them when it is destroyed or assigned to, so an image
 * must be read before then.
 */
#include "formats/pdf_inline_image.h"

#include <limits>
#include <map>

namespace calstool {

namespace {

using Names = std::map<std::string, std::string>;

// Keys and values need separate tables: /I is /Interpolate as a key but /Indexed as a colour
// space.
const Names kKeys = {{"/BPC", "/BitsPerComponent"},
                     {"/CS", "/ColorSpace"},
                     {"/D", "/Decode"},
                     {"/DP", "/DecodeParms"},
                     {"/F", "/Filter"},
                     {"/H", "/Height"},
                     {"/IM", "/ImageMask"},
                     {"/I", "/Interpolate"},
                     {"/W", "/Width"},
                     {"/L", "/Length"}};
const Names kColourSpaces = {
    {"/G", "/DeviceGray"}, {"/RGB", "/DeviceRGB"}, {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"}};
const Names kFilters = {{"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},
                        {"/LZW", "/LZWDecode"},      {"/Fl", "/FlateDecode"},
                        {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"},
                        {"/DCT", "/DCTDecode"}};

std::string Spelled(const std::string &name, const Names &names) {
  auto found = names.find(name);
  return found == names.end() ? name : found->second;
}

// A name, or each name in an array, spelled out.
QPDFObjectHandle Expanded(QPDFObjectHandle value, const Names &names) {
  if (value.isName())
    return QPDFObjectHandle::newName(Spelled(value.getName(), names));
  if (!value.isArray())
    return value;
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  // Items that are not names, such as a palette's size and bytes, pass unchanged: [/I /RGB 255
  // ...] becomes [/Indexed /DeviceRGB 255 ...].
  for (QPDFObjectHandle item : value.getArrayAsVector())
    array.appendItem(Expanded(item, names));
  return array;
}

bool IsDeviceSpace(const std::string &name) {
  return name == "/DeviceGray" || name == "/DeviceRGB" || name == "/DeviceCMYK";
}

// The components of a pixel in the colour space, 0 when only a resource
// or a profile would say.
int ComponentsOf(QPDFObjectHandle space) {
  std::string family;
  if (space.isArray() && space.getArrayNItems() > 0)
    space.getArrayItem(0).getValueAsName(family);
  else
    space.getValueAsName(family);
  // /Indexed has one component whatever its base, since a pixel holds just an index.
  if (family == "/DeviceGray" || family == "/CalGray" || family == "/Indexed")
    return 1;
  if (family == "/DeviceRGB" || family == "/CalRGB" || family == "/Lab")
    return 3;
  if (family == "/DeviceCMYK")
    return 4;
  return 0;
}

// A colour space named by the resources is theirs (in a palette, its
// base); a device space is itself.
QPDFObjectHandle Resolved(QPDFObjectHandle space, QPDFObjectHandle resources) {
  QPDFObjectHandle spaces =
      resources.isDictionary() ? resources.getKey("/ColorSpace") : QPDFObjectHandle::newNull();
  auto lookup = [&spaces](QPDFObjectHandle name) {
    if (!name.isName() || IsDeviceSpace(name.getName()) || !spaces.isDictionary() ||
        !spaces.hasKey(name.getName()))
      return name;
    return spaces.getKey(name.getName());
  };
  if (space.isName())
    return lookup(space);
  if (space.isArray() && space.getArrayNItems() > 1) {
    // Copied first, because handles share their array and the caller's would change too. In
    // [/Indexed /CS0 255 ...] only /CS0 is looked up.
    QPDFObjectHandle copy = space.shallowCopy();
    copy.setArrayItem(1, lookup(space.getArrayItem(1)));
    return copy;
  }
  return space;
}

} // namespace

QPDFObjectHandle ExpandInlineImageDictionary(QPDFObjectHandle abbreviated) {
  QPDFObjectHandle expanded = QPDFObjectHandle::newDictionary();
  // The map is sorted and each short key comes before its full one, so when both /W and /Width are
  // given, /Width is set last and stays.
  for (const auto &[key, value] : abbreviated.getDictAsMap()) {
    std::string full = Spelled(key, kKeys);
    if (full == "/ColorSpace")
      expanded.replaceKey(full, Expanded(value, kColourSpaces));
    else if (full == "/Filter")
      expanded.replaceKey(full, Expanded(value, kFilters));
    else
      expanded.replaceKey(full, value);
  }
  return expanded;
}

uint64_t UnfilteredInlineImageBytes(QPDFObjectHandle expanded) {
  QPDFObjectHandle filter = expanded.getKey("/Filter");
  if (!filter.isNull() && !(filter.isArray() && filter.getArrayNItems() == 0))
    return 0;
  bool mask = false;
  expanded.getKey("/ImageMask").getValueAsBool(mask);
  int components = mask ? 1 : ComponentsOf(expanded.getKey("/ColorSpace"));
  // A mask has one bit a pixel whatever else the dictionary says. For other images bits stays 0
  // without a /BitsPerComponent, and the result is then 0.
  int bits = mask ? 1 : 0;
  unsigned int width = 0, height = 0;
  if (!mask)
    expanded.getKey("/BitsPerComponent").getValueAsInt(bits);
  if (!expanded.getKey("/Width").getValueAsUInt(width) ||
      !expanded.getKey("/Height").getValueAsUInt(height) || components == 0 || bits <= 0 ||
      bits > 16)
    return 0;
  // Rows are padded to whole bytes: a mask 10 wide and 5 high takes (10 + 7) / 8 = 2 bytes a row,
  // 10 in all.
  uint64_t row = (uint64_t{width} * static_cast<uint64_t>(components * bits) + 7) / 8;
  // A product beyond 64 bits gives the largest value instead of a small wrapped one.
  if (row != 0 && height > std::numeric_limits<uint64_t>::max() / row)
    return std::numeric_limits<uint64_t>::max();
  return row * height;
}

InlineImageStreams &InlineImageStreams::operator=(InlineImageStreams &&other) {
  // Replacing the vector alone would let go of the old handles but leave their data in the PDF.
  Drop();
  streams_ = std::move(other.streams_);
  other.streams_.clear();
  return *this;
}

InlineImageStreams::~InlineImageStreams() { Drop(); }

void InlineImageStreams::Drop() {
  for (QPDFObjectHandle &stream : streams_) {
    // A try for each stream lets the rest be emptied after a failure, and lets no exception out of
    // the destructor.
    try {
      stream.replaceStreamData(std::string(), QPDFObjectHandle::newNull(),
                               QPDFObjectHandle::newNull());
    } catch (...) {
      // The data stays until the PDF goes; nothing else is lost.
    }
  }
  streams_.clear();
}

QPDFObjectHandle InlineImageStreams::Make(QPDF &pdf, QPDFObjectHandle expanded,
                                          QPDFObjectHandle resources, std::string data) {
  // A copy, so that the caller's dictionary keeps its own /Length and colour space.
  QPDFObjectHandle dict = expanded.shallowCopy();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.removeKey("/Length");
  if (dict.hasKey("/ColorSpace"))
    dict.replaceKey("/ColorSpace", Resolved(dict.getKey("/ColorSpace"), resources));
  QPDFObjectHandle image = pdf.newStream(data);
  image.replaceDict(dict);
  streams_.push_back(image);
  return image;
}

} // namespace calstool
