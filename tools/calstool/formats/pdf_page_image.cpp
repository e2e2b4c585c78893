#include "formats/pdf_page_image.h"

#include "driver/tool_error.h"
#include "formats/pdf_content_tokens.h"
#include "formats/pdf_errors.h"
#include "formats/pdf_inline_image.h"

#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace calstool {

namespace {

// Bounds on the walk besides the page's budget: forms drawn within forms,
// forms walked (each once for the resources it names things by), and saved
// graphics states.
constexpr int kMaxFormDepth = 16;
constexpr std::size_t kMaxFormWalks = 100'000;
constexpr std::size_t kMaxSavedStates = 4096;
// How far from a quarter turn an image's sides may lie, as a ratio of the
// sides' two components, and still count as upright or turned.
constexpr double kSlant = 1e-6;

// A PDF transformation [a b c d e f]: a point (x, y) goes to
// (a x + c y + e, b x + d y + f).
using Matrix = std::array<double, 6>;
constexpr Matrix kIdentity = {1, 0, 0, 1, 0, 0};

// The transformation that applies first, then second.
Matrix Then(const Matrix &first, const Matrix &second) {
  const auto &[a, b, c, d, e, f] = first;
  const auto &[A, B, C, D, E, F] = second;
  return {a * A + b * C, a * B + b * D,     c * A + d * C,
          c * B + d * D, e * A + f * C + E, e * B + f * D + F};
}

bool MatrixOf(const std::vector<QPDFObjectHandle> &numbers, Matrix &matrix) {
  if (numbers.size() != 6)
    return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (!QPDFObjectHandle(numbers[i]).getValueAsNumber(matrix[i]) || !std::isfinite(matrix[i]))
      return false;
  return true;
}

[[noreturn]] void ThrowMoreThanOne(const std::string &subject) {
  throw ToolError(subject, "the page draws more than one image; a CALS file holds one");
}

// An image and the transformation it is drawn with, in the space of the
// content that draws it.
struct DrawnImage {
  QPDFObjectHandle image;
  Matrix ctm;
};
// What a content draws: nothing or one image (two or more end the walk).
using Drawing = std::optional<DrawnImage>;

// An XObject that a content may draw by name, read before the content is
// (see PdfContentTokens::Sink).
struct XObjectEntry {
  bool form = false; // else an image
  QPDFObjectHandle object;
  Matrix matrix = kIdentity;  // a form's
  QPDFObjectHandle resources; // a form's own, or null
};
using XObjectTable = std::map<std::string, XObjectEntry>;

// A form drawn with the resources it names things by: its own, or else
// those of the content that draws it (the page's or a form's).
struct FormKey {
  QPDFObjGen form;
  QPDFObjGen resources_owner;
  bool operator<(const FormKey &other) const {
    return std::tie(form, resources_owner) < std::tie(other.form, other.resources_owner);
  }
};

// Every time a content draws one form.
struct FormDraws {
  const XObjectEntry *entry;
  FormKey key;
  QPDFObjectHandle resources; // those the form is walked with
  uint64_t count = 0;
  Matrix first_ctm;
};

// The graphics state of one content as its tokens arrive: the
// transformation in force, saved states, the last few operands (no
// operator the walk reads takes more), and what it draws. Forms are only
// noted here and walked after the content, since walking one reads the
// file.
class ContentWalker : public PdfContentTokens::Sink {
public:
  ContentWalker(const XObjectTable &xobjects, QPDFObjectHandle resources,
                QPDFObjGen resources_owner, std::string subject)
      : xobjects_(xobjects), resources_(std::move(resources)), owner_(resources_owner),
        subject_(std::move(subject)) {}

  void Operand(const QPDFTokenizer::Token &token) override {
    if (operands_.size() == kMaxOperands)
      operands_.pop_front();
    operands_.push_back(token);
  }

  void Operator(const std::string &name) override {
    if (name == "q") {
      if (saved_.size() >= kMaxSavedStates)
        throw ToolError(subject_, "the page saves more than " + std::to_string(kMaxSavedStates) +
                                      " graphics states at once");
      saved_.push_back(ctm_);
    } else if (name == "Q") {
      if (!saved_.empty()) {
        ctm_ = saved_.back();
        saved_.pop_back();
      }
    } else if (name == "cm") {
      Matrix matrix;
      if (NumbersOf(matrix))
        ctm_ = Then(matrix, ctm_);
    } else if (name == "Do" && operands_.size() >= 1 &&
               operands_.back().getType() == QPDFTokenizer::tt_name) {
      Draw(operands_.back().getValue());
    }
    operands_.clear();
  }

  void InlineImage(QPDFObjectHandle expanded_dictionary, std::string data) override {
    if (drawn_ || inline_data_)
      ThrowMoreThanOne(subject_);
    inline_dictionary_ = expanded_dictionary;
    inline_data_ = std::move(data);
    inline_ctm_ = ctm_;
  }

  // The image drawn by the content itself (an inline one made a stream of
  // pdf, kept in streams), and the forms it draws.
  Drawing Drawn(QPDF &pdf, InlineImageStreams &streams) {
    if (inline_data_)
      drawn_ = DrawnImage{
          streams.Make(pdf, inline_dictionary_, resources_, std::move(*inline_data_)), inline_ctm_};
    inline_data_.reset();
    return drawn_;
  }
  const std::vector<FormDraws> &forms() const { return forms_; }

private:
  static constexpr std::size_t kMaxOperands = 6;

  bool NumbersOf(Matrix &matrix) const {
    if (operands_.size() != 6)
      return false;
    for (std::size_t i = 0; i < 6; ++i) {
      QPDFTokenizer::token_type_e type = operands_[i].getType();
      if (type != QPDFTokenizer::tt_integer && type != QPDFTokenizer::tt_real)
        return false;
      matrix[i] = QPDFObjectHandle::newReal(operands_[i].getValue()).getNumericValue();
      if (!std::isfinite(matrix[i]))
        return false;
    }
    return true;
  }

  // An XObject the resources do not hold draws nothing, as in a viewer.
  void Draw(const std::string &name) {
    auto found = xobjects_.find(name);
    if (found == xobjects_.end())
      return;
    const XObjectEntry &entry = found->second;
    if (!entry.form) {
      if (drawn_ || inline_data_)
        ThrowMoreThanOne(subject_);
      drawn_ = DrawnImage{entry.object, ctm_};
      return;
    }
    bool own = QPDFObjectHandle(entry.resources).isDictionary();
    FormKey key{entry.object.getObjGen(), own ? entry.object.getObjGen() : owner_};
    auto [at, added] = form_index_.emplace(key, forms_.size());
    if (added)
      forms_.push_back({&entry, key, own ? entry.resources : resources_, 0, ctm_});
    ++forms_[at->second].count;
  }

  const XObjectTable &xobjects_;
  QPDFObjectHandle resources_;
  QPDFObjGen owner_;
  std::string subject_;
  Matrix ctm_ = kIdentity;
  std::vector<Matrix> saved_;
  std::deque<QPDFTokenizer::Token> operands_;
  Drawing drawn_;
  std::optional<std::string> inline_data_;
  QPDFObjectHandle inline_dictionary_;
  Matrix inline_ctm_ = kIdentity;
  std::vector<FormDraws> forms_;
  std::map<FormKey, std::size_t> form_index_;
};

// The walk of one page: its content, then each form it draws, each form
// walked once for the resources it is drawn with, all charged to the
// page's one budget.
class PageWalk {
public:
  PageWalk(QPDFPageObjectHelper &page, const PdfContentBudget &budget, std::string subject)
      : page_(page), meter_(budget, subject), subject_(std::move(subject)) {}

  // The inline images made streams, to go with the image found.
  InlineImageStreams TakeInlineImages() { return std::move(inline_images_); }

  Drawing Walk() {
    QPDFObjectHandle object = page_.getObjectHandle();
    QPDFObjectHandle contents = object.getKey("/Contents");
    std::vector<QPDFObjectHandle> streams =
        contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents};
    return WalkContent(streams, page_.getAttribute("/Resources", false), object.getObjGen(), 0);
  }

private:
  Drawing WalkContent(const std::vector<QPDFObjectHandle> &streams, QPDFObjectHandle resources,
                      QPDFObjGen owner, int depth) {
    ContentWalker walker(TableOf(resources, owner), resources, owner, subject_);
    PdfContentTokens tokens(walker, meter_, subject_);
    for (const QPDFObjectHandle &stream : streams)
      if (QPDFObjectHandle(stream).isStream())
        tokens.Read(stream);
    tokens.End();
    Drawing drawn = walker.Drawn(*page_.getObjectHandle().getOwningQPDF(), inline_images_);
    for (const FormDraws &draws : walker.forms()) {
      Drawing inner = DrawForm(draws, depth + 1);
      if (!inner)
        continue;
      if (drawn || draws.count > 1)
        ThrowMoreThanOne(subject_);
      drawn =
          DrawnImage{inner->image, Then(Then(inner->ctm, draws.entry->matrix), draws.first_ctm)};
    }
    return drawn;
  }

  // A form that draws itself, directly or not, draws nothing there.
  Drawing DrawForm(const FormDraws &draws, int depth) {
    if (auto known = forms_.find(draws.key); known != forms_.end())
      return known->second;
    if (walking_.count(draws.key) != 0)
      return std::nullopt;
    if (depth > kMaxFormDepth)
      throw ToolError(subject_,
                      "the page nests forms deeper than " + std::to_string(kMaxFormDepth));
    if (forms_.size() == kMaxFormWalks)
      throw ToolError(subject_, "the page draws more than " + std::to_string(kMaxFormWalks) +
                                    " different forms");
    walking_.insert(draws.key);
    Drawing drawn =
        WalkContent({draws.entry->object}, draws.resources, draws.key.resources_owner, depth);
    walking_.erase(draws.key);
    forms_.emplace(draws.key, drawn);
    return drawn;
  }

  // The XObjects of a content's resources, resolved now. A table is kept
  // for each dictionary of XObjects, so that forms that share theirs
  // share one table.
  const XObjectTable &TableOf(QPDFObjectHandle resources, QPDFObjGen owner) {
    QPDFObjectHandle xobjects =
        resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
    TableKey key{2, owner};
    if (xobjects.isIndirect())
      key = {0, xobjects.getObjGen()};
    else if (resources.isIndirect())
      key = {1, resources.getObjGen()};
    auto [at, added] = tables_.emplace(key, XObjectTable());
    if (!added || !xobjects.isDictionary())
      return at->second;
    for (const auto &[name, object] : xobjects.getDictAsMap()) {
      if (!QPDFObjectHandle(object).isStream())
        continue;
      QPDFObjectHandle dict = QPDFObjectHandle(object).getDict();
      XObjectEntry entry;
      entry.object = object;
      if (dict.getKey("/Subtype").isNameAndEquals("/Form")) {
        entry.form = true;
        Matrix given;
        if (dict.getKey("/Matrix").isArray() &&
            MatrixOf(dict.getKey("/Matrix").getArrayAsVector(), given))
          entry.matrix = given;
        entry.resources = dict.getKey("/Resources");
      } else if (!dict.getKey("/Subtype").isNameAndEquals("/Image")) {
        continue;
      }
      at->second.emplace(name, entry);
    }
    return at->second;
  }

  // What a table is kept by: the dictionary of XObjects (0), else the
  // resources holding it (1), else the content owning them (2).
  using TableKey = std::pair<int, QPDFObjGen>;

  QPDFPageObjectHelper &page_;
  PdfContentMeter meter_;
  std::string subject_;
  std::map<FormKey, Drawing> forms_;
  std::set<FormKey> walking_;
  std::map<TableKey, XObjectTable> tables_;
  InlineImageStreams inline_images_;
};

// A direction on the shown page (x to the right, y down), snapped to one
// of the four sides; false when it lies at a slant or has no length.
struct Axis {
  int x = 0;
  int y = 0;
  bool operator==(const Axis &other) const { return x == other.x && y == other.y; }
};

bool Snap(double x, double y, Axis &axis) {
  if (std::abs(y) <= kSlant * std::abs(x) && x != 0) {
    axis = {x > 0 ? 1 : -1, 0};
    return true;
  }
  if (std::abs(x) <= kSlant * std::abs(y) && y != 0) {
    axis = {0, y > 0 ? 1 : -1};
    return true;
  }
  return false;
}

// Turned a quarter counter-clockwise as shown (y down).
Axis CounterClockwise(const Axis &axis) { return {axis.y, -axis.x}; }

// The layout whose mirror and turn carry the stored rows' direction to
// along and the direction from row to row to down.
bool LayoutOf(const Axis &along, const Axis &down, Layout &layout) {
  for (bool mirrored : {false, true})
    for (int turn = 0; turn < 360; turn += 90) {
      Axis row{mirrored ? -1 : 1, 0};
      Axis next_row{0, 1};
      for (int quarter = 0; quarter < turn; quarter += 90) {
        row = CounterClockwise(row);
        next_row = CounterClockwise(next_row);
      }
      if (row == along && next_row == down) {
        layout = Layout{mirrored, turn};
        return true;
      }
    }
  return false;
}

// The page's /Rotate as a number of quarter turns clockwise; a real
// number counts when it is a whole multiple of 90, as viewers take it.
int QuartersOf(QPDFObjectHandle rotate, const std::string &subject) {
  double degrees = 0;
  if (!rotate.getValueAsNumber(degrees))
    return 0;
  double turn = std::fmod(degrees, 360);
  if (!std::isfinite(degrees) || std::fmod(turn, 90) != 0)
    throw ToolError(subject,
                    "the page's /Rotate of " + rotate.unparse() + " is not a quarter turn");
  return (static_cast<int>(turn / 90) + 4) % 4;
}

} // namespace

PdfPageImage FindPageImage(QPDFPageObjectHelper &page, const PdfContentBudget &budget,
                           const std::string &subject) {
  Drawing drawn;
  PdfPageImage found;
  int quarters = 0;
  double user_unit = 1;
  try {
    PageWalk walk(page, budget, subject);
    drawn = walk.Walk();
    found.inline_images = walk.TakeInlineImages();
    quarters = QuartersOf(page.getAttribute("/Rotate", false), subject);
    page.getObjectHandle().getKey("/UserUnit").getValueAsNumber(user_unit);
  } catch (...) {
    ThrowAsPdfError(subject);
  }
  if (!drawn)
    throw ToolError(subject, "the page draws no image");
  if (!(user_unit > 0) || !std::isfinite(user_unit))
    user_unit = 1;

  const auto &[a, b, c, d, e, f] = drawn->ctm;
  // The image's first row lies along the top of the unit square: its rows
  // run along (a, b), and row follows row along (-c, -d). On the shown page
  // y runs down, and /Rotate turns the page clockwise.
  double along_x = a, along_y = -b, down_x = -c, down_y = d;
  for (int q = 0; q < quarters; ++q) {
    double x = along_x;
    along_x = -along_y;
    along_y = x;
    x = down_x;
    down_x = -down_y;
    down_y = x;
  }
  Axis along, down;
  if (!Snap(along_x, along_y, along) || !Snap(down_x, down_y, down) ||
      !LayoutOf(along, down, found.layout))
    throw ToolError(subject, "the page's image is drawn at a slant or with no size "
                             "(only quarter turns and mirrors are supported)");
  found.image = drawn->image;
  QPDFObjectHandle dict = found.image.getDict();
  double width = 0, height = 0;
  dict.getKey("/Width").getValueAsNumber(width);
  dict.getKey("/Height").getValueAsNumber(height);
  double points_per_inch = 72.0 / user_unit;
  found.row_dpi = width / (std::hypot(a, b) / points_per_inch);
  found.column_dpi = height / (std::hypot(c, d) / points_per_inch);
  return found;
}

} // namespace calstool
