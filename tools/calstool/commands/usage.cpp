/*
 * Holds the help texts of calstool and picks one by topic. Each text is a raw string constant that
 * is stored just as it is printed, and HelpText copies the chosen one into a string for its
 * caller. The findings topic alone is put together at run time, from a fixed introduction and the
 * list that FindingCodesText gives, so the codes are not repeated here. The texts state rules that
 * the commands must keep, so a change of an option, a default or an exit status belongs in both
 * places.
 */
#include "commands/usage.h"

#include "archive/finding_codes.h"

namespace calstool {

namespace {

// The text starts right after the opening parenthesis, so no blank line is printed first, and
// spaces and line breaks inside count as output. A closing parenthesis directly followed by a
// double quote would end the literal early. The rotation rules can be checked by numbers:
// "180,270" is plain by the relative rule, but by the absolute one the rows lie 270 - 180 = 90
// from the pel path, which is mirrored. "090,000" fits only the absolute rule: 0 - 90 is 270 round
// the circle, so it is not mirrored. A mirrored page of rotation 90 is mirrored, then turned 90 +
// 180 = 270 degrees counter-clockwise.
constexpr const char kGeneral[] = R"(Usage: calstool COMMAND [OPTION]... FILE...

Reads and writes CALS Type 1 raster files (a 2048-byte text header followed
by CCITT Group 4 coded data) through the ruzivoz driver, which it loads from
its own directory or, installed, from the library folder it was installed
with; never from the current directory.

Commands:
  info [OPTION]... IN...       show each CALS file's size, rotation, layout,
                               density, compression, amount of coded data,
                               header records and what is amiss in them
  convert [OPTION]... IN OUT   convert between CALS and TIFF, PNG, PBM or
                               PDF, or copy a CALS file
  convert [OPTION]... IN... OUT.pdf
                               make one PDF with a page per CALS input
  convert --to=KIND --out-dir=DIR [OPTION]... IN...
                               convert many files and whole folders
  check [OPTION]... PATH...    check that every CALS file is whole
  merge [OPTION]... JSON...    join the check --json of every shard of a run
  help [COMMAND]               show this help, or a command's help
  help findings                list the codes of every finding

Options:
  -h, --help     show help and exit (after a command: that command's help)
      --version  show the versions of calstool, of the driver and of the
                 libraries (libtiff, libpng, libqpdf, libcrypto), and exit

Files:
  The format of each file is chosen by its ending: .cal, .cals or .ct1 for
  CALS, .tif or .tiff for TIFF, .png for PNG, .pbm for PBM, .pdf for PDF. An
  input may be a local path, a file:// name, or an http:, https: or ftp: URL.

Rotation:
  A CALS header's "rorient: " record holds two numbers. The first is the pel
  path: the direction in which a row's pixels run, in degrees counted
  counter-clockwise from the positive x axis (000: pixels run east, 090:
  north). The second is the line progression: the direction in which the
  following rows lie. The page's rotation is the pel path.
  By the relative rule the line progression is counted counter-clockwise
  from the pel path: 270 (rows advance clockwise of the pixels, that is
  down the page for a pel path of 000) is a page turned by its rotation, 090
  the same page mirrored. By the absolute rule it is counted from the x axis
  like the pel path. calstool follows the relative rule, except that a line
  progression of 000 or 180 with a pel path of 090 or 270 can only be
  absolute and is read so. --orientation-rule=relative or =absolute makes
  one rule hold for every file of the run: "180,270" is a half turn by the
  relative rule but a mirrored page by the absolute one. A record that fits
  neither rule leaves the page turned by its rotation alone, and info says
  so.
  To show a page upright, calstool mirrors the stored rows when the layout
  says so, then turns the raster counter-clockwise: by the rotation for a
  page that is not mirrored (a page of rotation 90 is turned 90 degrees
  counter-clockwise, 180 half round, 270 90 degrees clockwise), by the
  rotation and a half turn more for a mirrored one. Writing
  CALS, --rotate stores a page the other way round (see 'calstool help
  convert'). The width and height that info shows are the stored raster's.

Examples:
  calstool info samples/drawing-a4-300dpi.cal
  calstool convert samples/drawing-a4-300dpi.cal drawing.png
  calstool convert scan.png scan.cal --dpi=200 --rotate=90
  calstool convert https://example.org/sheet.cal sheet.tif

Exit status: 0 on success, 1 when a file could not be read or written,
2 for a command line that cannot be carried out.
)";

// The raw literal matters for \xNN, which must reach the reader with its backslash; in an ordinary
// literal \x would start a hexadecimal escape and NN would not compile. The density rule has two
// outcomes: a record of 200 is shown as 200, while 0, 10000 or a record without a number gives
// 300, marked as the default. The JSON line of a check keeps the same distinction in
// density_source, which CheckResultOfJson reads back into density_default. The option
// --orientation-rule is also described in the convert and check texts, so a change to its values
// or default must reach all of them.
constexpr const char kInfo[] = R"(Usage: calstool info [OPTION]... IN...

Shows for each CALS file IN: the width and height of the stored raster in
pixels, its rotation in degrees and its layout (the turn and mirror that
show it upright, see 'calstool --help'), its density, its compression, the
number of coded bytes that follow the header, the header's 16 records, and
the findings: what a strict reader would refuse in the header ("error") or
a careful one warn about ("warning"), each with its record's number.

The density is the header's density record ("rdensty: ") when it holds a
number from 1 to 9999; otherwise 300 dots per inch, shown as the default.
Bytes of a record that are not printable text are shown as \xNN.

Options:
      --json                  print one JSON object per input, one per line
      --orientation-rule=RULE read every rorient record by RULE, relative or
                              absolute (default: relative, or absolute where
                              only that fits)
  -h, --help                  show this help and exit

A file that cannot be read gets one line on standard error; the other files
are still shown, and the exit status is 1.
)";

// Percent signs stand in this text as plain characters, so it must be printed as data and not
// passed as a printf format. Some of its limits in numbers: with --rotate=90 the input is stored
// turned 90 degrees clockwise under a rotation of 90, and a reader's turn back of 90 cancels it. A
// page of 2480 x 3508 with --fit=200x200 is scaled by 200 / 3508 and comes out 141 x 200. At 300
// dots per inch, 3 points are 12.5 pixels, so a side of 12 pixels falls below the smallest PDF
// page, and the 200 inches of --pdfa are 60000 pixels.
constexpr const char kConvert[] = R"(Usage: calstool convert [OPTION]... IN OUT
  or:  calstool convert [OPTION]... IN... OUT.pdf|OUT.tif
  or:  calstool convert --to=KIND --out-dir=DIR [OPTION]... IN...
  or:  calstool convert --to=pdf|tif --one-per-folder --out-dir=DIR [OPTION]... FOLDER...

Converts IN to OUT, the formats chosen by the file endings; one of the two
must be a CALS file.

  CALS to TIFF   one page per input, in the order given: each page one
                 Group 4 strip holding the coded bytes unchanged (nothing
                 is decoded), with the page's width, height, resolution
                 and turn (as the TIFF Orientation), and its 16 header
                 records in the ImageDescription (a line each, bytes
                 outside printable ASCII and '%' written %HH), which TIFF
                 to CALS puts back. A mirrored page is decoded and stored
                 mirrored back with its turn, as CALS to CALS does
  CALS to PNG    decoded and shown upright, mirrored and turned as the
                 header says (see 'calstool --help'); a 1-bit grey PNG
  CALS to PBM    decoded and shown upright; a raw (P4) PBM
  CALS to CALS   read through one document and written through another: the
                 coded data unchanged, with the same size, rotation and
                 density; a mirrored page is decoded and stored unmirrored,
                 since the CALS that calstool writes records only a turn
  CALS to PDF    one page per input, in the order given: each page one
                 Group 4 image holding the coded bytes unchanged, at the
                 page's size by its density, shown upright as the header
                 says (a sheet under 3 points on a side lies at its size on
                 the smallest page PDF allows, 3 points); every page is
                 first decoded to check that it holds all its rows. The XMP
                 metadata holds every page's 16 header records (calstool's
                 namespace, as PDF/A declares it), which PDF to CALS puts
                 back
  PNG, PBM or TIFF to CALS
                 any bilevel or grey image (a TIFF in strips or tiles): grey
                 is thresholded at the middle, coded in Group 4 and stored
                 turned by --rotate. A TIFF Orientation that mirrors the
                 image is undone on the pixels, since CALS records only a
                 turn. A one-strip Group 4 TIFF (white 0) that is neither
                 turned nor mirrored keeps its coded bytes unchanged. A
                 TIFF of several pages takes --to cal --out-dir, a file per
                 page. A TIFF that calstool wrote gives each page its
                 header records back as they were (those that describe
                 the page only while they still fit it).
  PDF to CALS    a one-page PDF whose page draws one image (a PDF of
                 several pages takes --to cal --out-dir, a file per page).
                 A Group 4 image whose black runs are ink keeps its coded
                 bytes unchanged; any other (Flate, LZW, RunLength, ASCII
                 hex or 85, JPEG; grey, RGB, CMYK or a palette) is decoded,
                 thresholded and coded in Group 4. The page's /Rotate and
                 the image's turn become the header's rotation (a mirror is
                 undone on the pixels), the density comes from the image's
                 size on the page. JBIG2, JPEG 2000, a page of no image or
                 of several, and a PDF that needs a password are refused.
                 A PDF that calstool wrote gives each page its header
                 records back as they were (those that describe the page
                 only while they still fit it); any other PDF gets
                 calstool's own header. Each page's content, with every form it draws, is read
                 within a budget of 256 MiB decoded and 10000000 tokens
                 (operators, operands and the white space between them);
                 a page that needs more is refused. An inline image is read
                 as any other; a /Rotate must be a multiple of 90 (90.0
                 counts).

A CALS page whose header gives a size or turn that the driver reads
otherwise than its text says (such as "rpelcnt: 0x40,0x30", which it reads
as 400 x 30) is refused; 'calstool info' shows the finding.

Options:
      --dpi=N        the resolution written to OUT, 1 to 9999 dots per inch
                     (default: the input's own, such as a CALS file's
                     density record, else 300; PBM has none)
      --rotate=DEG   when writing CALS from PNG, PBM, TIFF or PDF: 0, 90, 180
                     or 270. The upright input is stored turned DEG degrees
                     clockwise, with DEG as the header's rotation, so that a
                     reader that turns it back shows the input unchanged.
                     Default: 0 (for a TIFF, the turn its Orientation gives;
                     for a PDF, the turn of its page and image).
      --max-pixels=N the largest page, in pixels, that convert agrees to
                     hold or decode (default 2000000000)
      --orientation-rule=RULE
                     read a CALS input's rorient record by RULE, relative or
                     absolute (see 'calstool --help')
      --no-verify    writing PDF: copy the coded data without first decoding
                     it to check that it holds every row (a damaged page
                     then shows as garbage in a viewer)
      --pdfa         writing PDF: an archival PDF/A-1b file (PDF 1.4, a grey
                     ICC profile as its OutputIntent, the XMP metadata PDF/A
                     asks for), the coded data still unchanged. A page of
                     more than 200 inches a side is refused: PDF/A-1 has no
                     /UserUnit
      --fit=WxH      CALS to PNG: a thumbnail, the upright page scaled down
                     to fit W by H pixels, each pixel the grey mean of the
                     pixels it covers (an 8-bit grey PNG). The shape is
                     kept, the other side rounded to the nearest pixel; a
                     page that fits already keeps its size and its black
                     and white pixels (a 1-bit grey PNG)
  -h, --help         show this help and exit

Many files:
      --to=KIND      write every input as KIND: cal, tif, png, pbm or pdf
      --out-dir=DIR  the folder the outputs go to; an input folder is walked
                     and its files keep their folders under DIR
      --keep-existing
                     leave an output that is there already as it is, so
                     that a stopped run can be taken up again; the
                     temporary files a killed run left beside this run's
                     outputs are removed
      --one-per-folder
                     with --to=pdf or --to=tif: one document for each folder
                     that holds CALS files, named after it (DIR/a/b.pdf for
                     IN/a/b/), its pages the folder's CALS files in natural
                     name order (sheet-2 before sheet-10); the files that a
                     named folder holds itself go to DIR/NAME.pdf. It takes
                     folders only; a sheet that fails fails its folder
  -j, --jobs=N       convert N files (or folders) at once (default: one per
                     core)
  -q, --quiet        show no progress line
      --shard=K/N    take only shard K of N of the files (see 'calstool help
                     check'); --shard=auto reads a Slurm or AWS Batch job
                     array's task. The shards write into one --out-dir, and
                     --keep-existing takes up a shard that was stopped; with
                     --one-per-folder a folder goes to the shard of its own
                     path below the folder named ("" for that folder)

With --out-dir, a folder is walked for CALS files (for --to=cal: for PNG,
PBM, TIFF and PDF files), and a file named itself is taken whatever its
ending. IN/a/b.cal becomes DIR/a/b.png; a file named itself goes to DIR under
its own name. When two inputs would give the same output, the first keeps
it and the others fail. Each page of a PDF, and of a TIFF of several
pages, becomes DIR/NAME-001.cal and so on, and these names are the ones
checked for a clash. An output that is the same file as an input (a hard
link of it) is refused, and a link found at an output's place in DIR is
replaced by the new file, never written through. DIR may be an input
folder or lie in one: the outputs are of a kind the run does not take. A
file that fails gets one line and the others go on; the exit status is 1
when any failed, or when a folder named holds nothing to convert. Ctrl-C
stops the run after the files (or the page) being written, whose temporary
files are removed, and prints the summary.

OUT is written under a temporary name beside it and takes its own name only
when the whole conversion succeeded: a failed conversion leaves no OUT behind
and does not harm a file that was already there. An OUT that is the same
file as an input (by a link, or another spelling of its name) is refused.
)";

// The shard paragraphs are a contract between machines, so they must stay in step with SlurmShard,
// AwsBatchShard and NamesDigest. In floor(h x N / 2^64), a hash of 2^63 with N = 4 gives shard 2,
// and the largest hash gives 3, so the result stays below N. A file's shard depends on N, so
// shards of runs with different N do not fit together. For --verify, 64 hexadecimal digits mean
// sha256 and 128 mean sha512. As for padding, coded data that ends 100 bytes into a 128-byte
// record may be followed by 28 zero bytes without a finding.
constexpr const char kCheck[] = R"(Usage: calstool check [OPTION]... PATH...

Checks that every CALS file is whole: the driver opens it, its header is
read, and its coded data is decoded to the end, which must give exactly the
header's number of rows. A folder is walked for .cal, .cals and .ct1 files,
or, with --by-content, for every file whose header is CALS.

Each file gets one line, in the order the paths name them: ok, warning
(the header has findings, or bytes follow the coded data), damaged (not
a CALS file, a header the driver refuses, a page size or turn that the
driver reads otherwise than the header's text says, coded data that breaks
at a row, too few or too many rows), or unsupported (a CALS raster of
another type than 1, such as the tiled Type 2), with the reasons. A
summary line follows; it counts the files of each finding code
("7 files data.cut-short, 3 header.density-missing").

Options:
      --json         one JSON object per file, then one for the summary
      --csv          an RFC 4180 CSV table on standard output instead of
                     the lines: a header row, then a row per file; the
                     summary line goes to standard error
      --strict       count warnings as damage
      --by-content   take every regular file under the folders whatever its
                     ending, and check those whose first 2048 bytes are a
                     CALS header: at least three 128-byte records begin
                     with a Type 1 keyword and ": ", one of them rtype or
                     rpelcnt. The others are counted in the summary as not
                     CALS, and listed only with --json or --csv (verdict
                     not-cals)
      --hash=ALG     the checksum --json, --csv, --report and --manifest
                     give: sha256 (the default) or sha512
      --manifest=FILE
                     write a BagIt manifest of the files checked: a line
                     "CHECKSUM  PATH" a file, the path as the walk named it
                     (CR, LF and % written %0D, %0A, %25)
      --verify=FILE  compare the files with a manifest (its checksums'
                     length gives the kind): a file that changed is damaged,
                     a file it names that was not checked is missing and
                     damaged, a file it does not name is a warning
      --report=DIR   also write DIR/index.html, a page with a thumbnail
                     and the verdict of every file, to open in a browser;
                     the thumbnails go to DIR/thumbnails (a page whose data
                     breaks shows its rows before the break, the rest
                     hatched)
      --orientation-rule=RULE
                     read every rorient record by RULE (see 'calstool --help')
  -j, --jobs=N       check N files at once (default: one per core)
  -q, --quiet        show no progress line
      --shard=K/N    check only shard K of N (0 <= K < N) of the files, so
                     that N tasks share the work; --shard=auto takes K and N
                     from a Slurm job array's task (SLURM_ARRAY_TASK_ID less
                     SLURM_ARRAY_TASK_MIN, over SLURM_ARRAY_TASK_STEP, of
                     SLURM_ARRAY_TASK_COUNT) or an AWS Batch array job's
                     (AWS_BATCH_JOB_ARRAY_INDEX of AWS_BATCH_JOB_ARRAY_SIZE)
  -h, --help         show this help and exit

Shards: a file is in shard floor(h x N / 2^64), where h is the FNV-1a 64
hash of its path below the folder named (its own name for a file named
itself) as bytes, with '/' between folders; the same on every machine,
wherever the folder is mounted. The shard's summary line follows "shard K
of N: M files of T walked", its JSON summary has a "shard" member (index,
count, the paths as given, files, walked, and names_digest: FNV-1a 64 in
hexadecimal of the names it took as the lines give them, sorted, each
followed by a newline), and its --report=DIR goes to DIR/shard-K-of-N/.
'calstool merge' joins the shards' JSON.

The JSON objects give the file, verdict, PRONOM identifier (puid, x-fmt/28)
and format name, the rtype record's number, whether the file begins with
PRONOM's signature "srcdocid:" (pronom_signature; without it DROID and
Siegfried do not identify the file), the reasons (each a code and a text),
width, height, density, layout, the file's bytes, its coded bytes, the
bytes after them, the row where the data breaks (counted from 0) and the
file's checksum ("sha256" or "sha512"), then a summary object. The CSV has
the columns FILE_PATH, VERDICT, PUID, FORMAT_NAME, RTYPE, WIDTH, HEIGHT,
DENSITY, LAYOUT, SIZE, CODED_BYTES, TRAILING_BYTES, BROKEN_ROW, HASH, EXT,
EXTENSION_MISMATCH, CODES and REASONS, DROID's names where the meaning is
DROID's. The checksum is taken from the same reads as the decoding.
'calstool help findings' lists every code. Zero bytes that fill the file up
to a whole 128-byte record are padding, not bytes after the data. Ctrl-C
stops the run and prints the summary of the files checked.

Exit status: 0 when no file is damaged or unsupported, 1 when one is, 2 for
a command line that cannot be carried out.
)";

// Only the introduction: HelpText appends the list of codes straight after it. The empty line
// before the closing parenthesis is therefore part of the layout, since it parts the paragraph
// from the first code. The level is a lower bound for the file, because one file can have several
// findings: a header error alone leaves it at warning, but with data cut short as well the file is
// damaged. Scripts may match the codes, which the text calls stable, so wording can change more
// freely than a code.
constexpr const char kFindings[] = R"(Usage: calstool help findings

Every finding of check and info, and every reason of a verdict, has a
stable code. The level is what a file with it is at least: warning, error
(a strict reader refuses the header; check counts it as a warning),
damaged, unsupported, or not-cals (passed over by check --by-content).

)";

// The proof described here rests on what ShardSummary writes: index and count show which shards
// are there, roots that they walked the same paths, files how many lines to expect, and
// names_digest that the lines name the right files. For N = 3, shards 0, 1 and 2 must each appear
// once; 0, 1, 1 fails although there are three. A shard that took no file is needed too, since
// without its summary it cannot be told from one that never ran. Count and digest do different
// work: a lost line changes both, a line swapped for another file's changes the digest alone.
constexpr const char kMerge[] = R"(Usage: calstool merge [OPTION]... JSON...

Reads the output of 'calstool check --shard=K/N --json' of every shard of a
run (each in a file of its own, or several in one file) and proves that
shards 0 to N-1 are each there exactly once, of one N and over the same
paths, and that each ran to its end with the files it took: as many lines,
and names that give its digest. A shard missing, there twice, of another
run, cut short or interrupted is one line naming it, with exit status 1.
Otherwise it prints one summary of every file, as one check would have.

Options:
      --json         every file's JSON line, shard after shard, then the
                     summary of all of them
      --csv          the CSV table of check --csv over every shard's files;
                     the summary then goes to standard error
      --report=DIR   write DIR/index.html, one page with the cards of every
                     shard, whose filter and summary take them as one; each
                     shard's check --report=DIR put its thumbnails into
                     DIR/shard-K-of-N/
  -h, --help         show this help and exit

Exit status: 0 when the shards are whole and no file is damaged, 1 when a
file is damaged or the shards are not each there once and whole, 2 for a
command line that cannot be carried out.
)";

} // namespace

// Compares the topic exactly, case included, so "Check" does not find the check text. An unknown
// topic is no error here and gets the general help; a caller that wants to refuse one must do so
// before the call. The result is a string of its own, which the caller may extend or keep without
// touching the constants. A new command needs its text above, a branch here and its line in the
// list of commands in kGeneral, or its help falls back to the general one.
std::string HelpText(const std::string &topic) {
  // The arrays turn into std::string on return, copied up to their closing NUL, so a text must not
  // hold a NUL of its own.
  if (topic == "info")
    return kInfo;
  if (topic == "convert")
    return kConvert;
  if (topic == "check")
    return kCheck;
  if (topic == "merge")
    return kMerge;
  // The one topic that is built anew on each call. The introduction is made a std::string first,
  // so that + joins text, and it comes first because it explains the levels that the list uses.
  if (topic == "findings")
    return std::string(kFindings) + FindingCodesText();
  // Reached by the general help as well as by topics that match no branch, so a misspelt command
  // name still shows the list of valid ones.
  return kGeneral;
}

} // namespace calstool
