/*
 * Wraps the BIFF8 stream from WriteWorkbookStream as the only "Workbook" stream of a new compound
 * file.
 */
#include "workbook/cfb/compound_file.h"
#include "workbook/writer/xls_writer.h"

namespace velumin::xls {

std::vector<std::uint8_t> WriteXls(const std::vector<WriterSheet>& sheets, const WriterOptions& options) {
  return CompoundFile::Build({{"Workbook", WriteWorkbookStream(sheets, options)}});
}

}  // namespace velumin::xls
