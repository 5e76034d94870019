#pragma once

#include <functional>
#include <vector>

#include "UPgQuery.h"

class TPgDataLink;

// Connects consumers (grids, editors, viewers) to one query and passes its
// events on to their data links.
class TPgDataSource {
public:
  explicit TPgDataSource(TPgQuery* dataSet = nullptr);
  ~TPgDataSource();
  TPgDataSource(const TPgDataSource&) = delete;
  TPgDataSource& operator=(const TPgDataSource&) = delete;

  TPgQuery* DataSet() const { return FDataSet; }
  void SetDataSet(TPgQuery* dataSet);
  // A disabled source passes no events (for bulk moves).
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  TDataSetState State() const { return FDataSet ? FDataSet->State() : dsInactive; }

  // The current row changed (field is null when the whole row did).
  std::function<void(TPgDataSource&, TPgField* field)> OnDataChange;
  std::function<void(TPgDataSource&)> OnStateChange;
  // Before a post: write pending input into the fields.
  std::function<void(TPgDataSource&)> OnUpdateData;

  // For the query and the links.
  void DataEvent(TDataEvent event, TPgField* field);
  void AddLink(TPgDataLink* link);
  void RemoveLink(TPgDataLink* link);
  void DataSetDestroyed();

private:
  TPgQuery* FDataSet = nullptr;
  bool FEnabled = true;
  std::vector<TPgDataLink*> FLinks;
};
