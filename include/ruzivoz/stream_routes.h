/* The prefix table of the built-in stream functions: a name that begins
   with one of these prefixes (compared with case) is not a local file or a
   URL but is handed whole to the stream driver library of its row, when
   that library loads and hands out a usable table.

   RUZIVOZ_STREAM_ROUTES(ROW) expands ROW(prefix, library) once per row, in
   the order the driver tries them, both as narrow string literals; a host
   that must tell routed names from local files reads the same rows. */
#ifndef RUZIVOZ_STREAM_ROUTES_H
#define RUZIVOZ_STREAM_ROUTES_H

#define RUZIVOZ_STREAM_ROUTES(ROW) ROW("mem:", "zidedor")

#endif
