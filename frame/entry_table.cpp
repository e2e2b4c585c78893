// The setup functions through which the host fetches the driver's entry
// table and version. They only write into the host's table.
#include "ruzivoz/ruzivoz.h"

namespace {

// The slots that both setup functions fill, 0 to 22.
void FillCommonSlots(DriverEntryTable *table) {
  table->New = RuzIvozNew;
  table->New2 = RuzIvozNew2;
  table->Free = RuzIvozFree;
  table->Error = RuzIvozError;
  table->DocOpen = RuzIvozDocOpen;
  table->DocClose = RuzIvozDocClose;
  table->DocTags = RuzIvozDocTags;
  table->DocPageCount = RuzIvozDocPageCount;
  table->DocPageCheck = RuzIvozDocPageCheck;
  table->DocPageMove = RuzIvozDocPageMove;
  table->DocPageDelete = RuzIvozDocPageDelete;
  table->PageOpen = RuzIvozPageOpen;
  table->PageReset = RuzIvozPageReset;
  table->PageClose = RuzIvozPageClose;
  table->PageTags = RuzIvozPageTags;
  table->PageRead = RuzIvozPageRead;
  table->PageWrite = RuzIvozPageWrite;
  table->PageGetData = RuzIvozPageGetData;
  table->GetName = RuzIvozGetName;
  table->SetIOFns = RuzIvozSetIOFns;
  table->GetIOFns = RuzIvozGetIOFns;
  table->GetFormatCount = RuzIvozGetFormatCount;
  table->GetFormatName = RuzIvozGetFormatName;
}

} // namespace

int32_t RUZ_CALL ZelIFSetup(int32_t *version_out, DriverEntryTable *table) {
  if (version_out == nullptr || table == nullptr)
    return ERR_INVALID_ARG;
  FillCommonSlots(table);
  *version_out = RUZIVOZ_DRIVER_VERSION;
  return 0;
}

// Slots 23 to 25 are the entries that hosts of a level above 23, 24 and 25
// know of.
int32_t RUZ_CALL ZelIFSetupEx(int32_t *version_out, DriverEntryTable *table, int32_t level) {
  int32_t result = ZelIFSetup(version_out, table);
  if (result < 0)
    return result;
  if (level > 23)
    table->GetIOFnsW = RuzIvozGetIOFnsW;
  if (level > 24)
    table->GetFormatNameW = RuzIvozGetFormatNameW;
  if (level > 25)
    table->SetIOFnsW = RuzIvozSetIOFnsW;
  return 0;
}
