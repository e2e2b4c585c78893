// ruzivoz._core: the binding of the package's C++ side. Every function
// that reads, decodes, codes or writes runs without the interpreter's
// lock, so that threads scale; the arrays are made with it first.
#include "driver/driver.h"
#include "driver/tool_error.h"
#include "held_bytes.h"
#include "jobs.h"
#include "modules/own_module.h"
#include "opened_page.h"
#include "raster/raster.h"
#include "ruzivoz/errors.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>

namespace py = pybind11;
using namespace calstool;
using namespace ruzivoz_python;

namespace {

// The exception classes of ruzivoz/_errors.py, raised with the tool's own
// line as their text.
void Raise(const char *kind, const std::string &text, py::object row = py::none()) {
  // Needs the interpreter's lock. The class is looked up at the time of the error, and its
  // constructor gets a second argument only when there is a row to report.
  py::object type = py::module_::import("ruzivoz._errors").attr(kind);
  py::object error = row.is_none() ? type(text) : type(text, row);
  PyErr_SetObject(type.ptr(), error.ptr());
}

bool IsMissingFile(const ToolError &failure) {
  // rfind from position 0 tests for a prefix: the problem has to start with these words, not
  // merely contain them.
  return failure.code() == ERR_OPEN && failure.problem().rfind("no such file", 0) == 0;
}

// DamagedPage derives from ToolError, so its handler has to come first or the row would be lost.
// An exception that no handler here names leaves this function and goes on to pybind11's other
// translators, which make std::invalid_argument a ValueError and py::index_error an IndexError.
void TranslateErrors(std::exception_ptr thrown) {
  try {
    if (thrown)
      std::rethrow_exception(thrown);
  } catch (const DamagedPage &failure) {
    // The row is optional rather than a number with a special value, since 0 is a real row: damage
    // in the first row gives 0, a refused header gives None.
    Raise("Damaged", failure.what(),
          failure.row() ? py::object(py::int_(*failure.row())) : py::object(py::none()));
  } catch (const ToolError &failure) {
    // A refused header that looks like CALS has already become DamagedPage when the page was
    // opened, so there ERR_BAD_FILE is left for files that are something else.
    const char *kind = failure.code() == ERR_BAD_FILE ? "NotCals"
                       : IsMissingFile(failure)       ? "FileNotFound"
                                                      : "Error";
    Raise(kind, failure.what());
  } catch (const UsageError &failure) {
    Raise("UsageError", failure.what());
  }
}

// "relative" or "absolute", as calstool's --orientation-rule names them.
std::optional<OrientationRule> RuleOf(const std::optional<std::string> &name) {
  if (!name)
    return std::nullopt;
  // Compared with RuleName, the same function that LayoutOf reports with, so a rule read from a
  // page's layout is accepted here again.
  for (OrientationRule rule : {OrientationRule::Relative, OrientationRule::Absolute})
    if (*name == RuleName(rule))
      return rule;
  throw std::invalid_argument("orientation_rule: " + *name + " is neither " +
                              RuleName(OrientationRule::Relative) + " nor " +
                              RuleName(OrientationRule::Absolute));
}

DigestKind DigestOf(const std::string &name) {
  // The match is exact, including case: sha256 is found, SHA256 ends in the exception.
  for (DigestKind kind : {DigestKind::Sha256, DigestKind::Sha512})
    if (name == DigestName(kind))
      return kind;
  throw std::invalid_argument("hash: " + name + " is neither sha256 nor sha512");
}

// Header text has no character set: each byte becomes the character of the
// same number, so that nothing is lost and save() gives the bytes back.
py::str Latin1(const std::string &bytes) {
  // The decoder returns a new reference, which steal takes over without counting it again. Byte
  // 0xE9 becomes U+00E9, and no byte value can fail to decode.
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeLatin1(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr));
}

std::shared_ptr<OpenedPage> OpenName(const std::string &name,
                                     const std::optional<std::string> &rule, uint64_t max_pixels,
                                     std::shared_ptr<HeldBytes> held = nullptr) {
  PageReadOptions options{RuleOf(rule)};
  // Opening may wait on a disk or the network, so other Python threads run meanwhile. If the
  // constructor throws, unwinding takes the lock back before TranslateErrors touches Python.
  py::gil_scoped_release unlocked;
  return std::make_shared<OpenedPage>(Driver::Get(), name, options, max_pixels, std::move(held));
}

py::array ToNumpy(OpenedPage &page, bool upright, bool packed) {
  // A page stored 1700 wide and 2200 high with a quarter turn is upright at 2200 by 1700. Packed,
  // that gives an array of 1700 rows and 275 columns; unpacked, 1700 by 2200.
  PageSize size = upright ? page.UprightSize()
                          : PageSize{page.reading().attributes.width,
                                     page.reading().attributes.height};
  std::size_t columns = packed ? RowBytes(size.width) : size.width;
  std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(size.height),
                                 static_cast<py::ssize_t>(columns)};
  // NumPy's bool takes one byte, so the 0 and 1 bytes that Decode writes for unpacked pixels are
  // valid elements as they stand.
  py::array array(packed ? py::dtype::of<uint8_t>() : py::dtype::of<bool>(), shape);
  auto *rows = static_cast<uint8_t *>(array.mutable_data());
  {
    // The inner block ends the unlocked stretch before the array is returned or, when Decode
    // throws, destroyed; both need the lock.
    py::gil_scoped_release unlocked;
    page.Decode(rows, columns, upright, packed);
  }
  return array;
}

py::array StoredRows(OpenedPage &page, uint32_t start, std::optional<uint32_t> count) {
  const uint32_t height = page.reading().attributes.height;
  // A start equal to the height is allowed and gives an empty array. Refusing larger values also
  // keeps height - start below from wrapping around.
  if (start > height)
    throw py::index_error("rows: start " + std::to_string(start) + " is past the page's " +
                          std::to_string(height) + " rows");
  // A count past the end is cut, not refused: with 100 rows, start 90 and count 20 give 10 rows.
  // No count means all the rows that remain.
  uint32_t taken = std::min(count.value_or(height - start), height - start);
  py::array_t<uint8_t> array({static_cast<std::size_t>(taken),
                              RowBytes(page.reading().attributes.width)});
  uint8_t *rows = array.mutable_data();
  {
    // ReadStoredRows waits for the page's mutex. Giving up the interpreter's lock first lets the
    // thread that holds the mutex finish and take that lock back, so the two cannot block each
    // other.
    py::gil_scoped_release unlocked;
    page.ReadStoredRows(start, taken, rows);
  }
  return std::move(array);
}

py::list Records(const OpenedPage &page) {
  py::list records;
  // Both parts go through Latin1, because pybind11's own conversion of std::string expects UTF-8
  // and would raise on other bytes.
  for (const HeaderRecord &record : page.reading().header.records)
    records.append(py::make_tuple(Latin1(record.keyword), Latin1(record.value)));
  return records;
}

py::list Findings(const OpenedPage &page) {
  py::list findings;
  for (const HeaderFinding &finding : page.reading().header.findings) {
    py::dict entry;
    entry["code"] = finding.code;
    entry["level"] = LevelName(finding.level);
    // A negative record number stands for no particular record and becomes None. The cast to
    // py::object gives both branches of the conditional a common type.
    entry["record"] = finding.record < 0 ? py::object(py::none()) : py::int_(finding.record);
    entry["text"] = finding.text;
    findings.append(entry);
  }
  return findings;
}

py::dict LayoutOf(const OpenedPage &page) {
  const HeaderLayout &layout = page.reading().layout;
  py::dict entry;
  entry["mirrored"] = layout.layout.mirrored;
  entry["turn"] = layout.layout.turn;
  entry["rule"] = RuleName(layout.rule);
  // Tells whether the layout was taken from the header's text or from the rotation value.
  entry["source"] = layout.from_header ? "header" : "rotation";
  return entry;
}

// rows: an (H, ceil(W/8)) uint8 array of packed upright rows.
void Save(const std::string &out, py::array_t<uint8_t, py::array::c_style> rows, uint32_t width,
          int dpi, int rotation, const std::optional<std::vector<RecordPair>> &records) {
  // The dimensions are tested first, since shape(1) of a one-dimensional array would itself throw.
  // For a width of 1700 the rows must have 213 columns, the last one only half used.
  if (rows.ndim() != 2 || static_cast<std::size_t>(rows.shape(1)) != RowBytes(width))
    throw std::invalid_argument("save: the packed rows do not match the width");
  // The pointer and height are taken while the lock is held. The parameter rows keeps its
  // reference until SavePage is done, so the pointer stays valid while unlocked. c_style
  // guarantees rows without gaps, which PackedRows relies on when it steps from one to the next.
  const uint8_t *data = rows.data();
  auto height = static_cast<uint32_t>(rows.shape(0));
  py::gil_scoped_release unlocked;
  SavePage(Driver::Get(), data, width, height, dpi, rotation, records, out);
}

} // namespace

PYBIND11_MODULE(_core, module) {
  module.doc() = "The C++ side of ruzivoz: use the ruzivoz package, not this module.";
  py::register_exception_translator(TranslateErrors);
  // Done during import, before Python can call a function here that reaches Driver::Get().
  UseOwnModulesIn(RUZIVOZ_OWN_MODULE_FOLDER);

  module.def("use_driver", &Driver::UseModuleAt, py::arg("path"),
             "Loads the CALS driver module from this full path (before its first use).");

  // The shared_ptr holder matches what OpenName returns, so Python shares ownership of the page
  // instead of copying it. coded_bytes releases the lock because its first call reads through all
  // the coded data.
  py::class_<OpenedPage, std::shared_ptr<OpenedPage>>(module, "Page")
      .def_property_readonly("name", [](const OpenedPage &page) { return py::bytes(page.name()); })
      .def_property_readonly("width",
                             [](const OpenedPage &page) { return page.reading().attributes.width; })
      .def_property_readonly(
          "height", [](const OpenedPage &page) { return page.reading().attributes.height; })
      .def_property_readonly(
          "rotation", [](const OpenedPage &page) { return page.reading().attributes.rotation; })
      .def_property_readonly("dpi",
                             [](const OpenedPage &page) {
                               return DotsPerInch(page.reading().attributes.resolution);
                             })
      .def_property_readonly("dpi_from_header",
                             [](const OpenedPage &page) {
                               // Tells a density stated in the header from one that dpi reports
                               // without it.
                               return page.reading().header.density.has_value();
                             })
      .def_property_readonly("shape",
                             [](const OpenedPage &page) {
                               // Height comes first, as in NumPy, so this equals the shape of an
                               // unpacked upright array from to_numpy.
                               PageSize size = page.UprightSize();
                               return py::make_tuple(size.height, size.width);
                             })
      .def_property_readonly("layout", &LayoutOf)
      .def_property_readonly("records", &Records)
      .def_property_readonly("findings", &Findings)
      .def_property_readonly("coded_bytes", &OpenedPage::CodedBytes,
                             py::call_guard<py::gil_scoped_release>())
      .def("to_numpy", &ToNumpy, py::arg("upright"), py::arg("packed"))
      .def("rows", &StoredRows, py::arg("start"), py::arg("count"));

  module.def(
      "open_name",
      [](const py::bytes &name, const std::optional<std::string> &rule, uint64_t max_pixels) {
        // Names arrive as bytes and are passed on unchanged, so a path that is not valid UTF-8
        // still opens.
        return OpenName(name, rule, max_pixels);
      },
      py::arg("name"), py::arg("orientation_rule"), py::arg("max_pixels"));
  module.def(
      "open_bytes",
      [](const py::buffer &data, const std::optional<std::string> &rule, uint64_t max_pixels) {
        py::buffer_info view = data.request();
        if (view.ndim != 1 || view.itemsize != 1)
          throw std::invalid_argument("open: bytes are expected");
        // Copied while the lock is held and view keeps the buffer exported. The page shares
        // ownership of held because it opens the mem: name again for each decoding, long after
        // this call has returned.
        auto held = std::make_shared<HeldBytes>(static_cast<const uint8_t *>(view.ptr),
                                                static_cast<std::size_t>(view.size));
        return OpenName(held->name(), rule, max_pixels, held);
      },
      py::arg("data"), py::arg("orientation_rule"), py::arg("max_pixels"));
  module.def("save", [](const py::bytes &out, py::array_t<uint8_t, py::array::c_style> rows,
                        uint32_t width, int dpi, int rotation,
                        const std::optional<std::vector<RecordPair>> &records) {
    Save(out, rows, width, dpi, rotation, records);
  });
  module.def("save_to_bytes", [](py::array_t<uint8_t, py::array::c_style> rows, uint32_t width,
                                 int dpi, int rotation,
                                 const std::optional<std::vector<RecordPair>> &records) {
    // The fresh name keeps simultaneous calls apart, as Save runs without the lock.
    // TakeWrittenBytes then empties the entry, so the finished page does not stay in the driver.
    std::string name = FreshMemoryName(".cal");
    Save(name, rows, width, dpi, rotation, records);
    return py::bytes(TakeWrittenBytes(name));
  });
  module.def(
      "check",
      [](const py::bytes &name, const std::optional<std::string> &rule, const std::string &hash) {
        PageReadOptions page{RuleOf(rule)};
        DigestKind digest = DigestOf(hash);
        // Reading a py::bytes needs the lock, so the copy is made before it is released. The
        // returned string becomes a Python str only after the guard has taken the lock back.
        std::string path = name;
        py::gil_scoped_release unlocked;
        return CheckJson(Driver::Get(), path, page, digest);
      },
      py::arg("name"), py::arg("orientation_rule"), py::arg("hash"));
  module.def(
      "convert",
      [](const std::vector<py::bytes> &names, const py::bytes &out, std::optional<int> dpi,
         std::optional<int> rotate, uint64_t max_pixels, const std::optional<std::string> &rule,
         std::optional<std::pair<uint32_t, uint32_t>> fit, bool verify, bool pdfa) {
        ConvertOptions options;
        options.page.orientation_rule = RuleOf(rule);
        options.dpi = dpi;
        options.rotate = rotate;
        options.max_pixels = max_pixels;
        // Without a box, options.fit keeps its default; the pair is passed on in the order given.
        if (fit)
          options.fit = FitBox{fit->first, fit->second};
        options.verify = verify;
        options.pdfa = pdfa;
        // The names and the output are copied into C++ strings here, since no Python object may be
        // touched after the release below.
        std::vector<std::string> inputs(names.begin(), names.end());
        std::string output = out;
        py::gil_scoped_release unlocked;
        ConvertFiles(Driver::Get(), options, inputs, output);
      },
      py::arg("inputs"), py::arg("out"), py::arg("dpi"), py::arg("rotate"), py::arg("max_pixels"),
      py::arg("orientation_rule"), py::arg("fit"), py::arg("verify"), py::arg("pdfa"));
  // The functions above declare no default for max_pixels, so Python code has to pass one; this
  // gives it the core's own value.
  module.attr("DEFAULT_MAX_PIXELS") = kDefaultMaxPixels;
  module.attr("DRIVER_FOLDER") = RUZIVOZ_DRIVER_FOLDER;
  module.attr("DRIVER_FILE") = RUZIVOZ_DRIVER_FILE;
}
