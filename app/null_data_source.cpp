/*
 * Every call of RefusingDataSource fails or yields nothing: opening and executing return false,
 * queries give handle 0, fields give empty text, and LastError gives a fixed message.
 */
#include "app/null_data_source.h"

namespace velumin {

bool RefusingDataSource::OpenWorkbook(const Text&) { return false; }
RecordSetHandle RefusingDataSource::Query(const Text&) { return 0; }
FieldValue RefusingDataSource::ReadField(RecordSetHandle, int) { return Text(); }
FieldValue RefusingDataSource::ReadField(RecordSetHandle, const Text&) { return Text(); }
bool RefusingDataSource::Execute(const Text&) { return false; }
Text RefusingDataSource::LastError() const { return "本程序未带词汇表数据源。"; }

}  // namespace velumin
