#pragma once
// A data source that refuses everything: the program's stand-in when no workbook engine is built in.
#include "core/data_source.h"

namespace velumin {

class RefusingDataSource : public DataSource {
 public:
  bool OpenWorkbook(const Text& connection) override;
  RecordSetHandle Query(const Text& statement) override;
  FieldValue ReadField(RecordSetHandle handle, int field) override;
  FieldValue ReadField(RecordSetHandle handle, const Text& name) override;
  void MoveNext(RecordSetHandle) override {}
  void CloseRecordSet(RecordSetHandle) override {}
  bool Execute(const Text& statement) override;
  Text LastError() const override;
  OpenFailure LastOpenFailure() const override { return OpenFailure::Driver; }
};

}  // namespace velumin
