/*
 * Fans a query's events out to the registered data links and then to the source's own three
 * callbacks. Links and query register with the source through AddLink/RemoveLink and
 * AddDataSource/RemoveDataSource, and the destructors on either side only clear the other side's
 * pointer.
 */
#include "UPgDataSource.h"

#include <algorithm>

#include "UPgDataLink.h"

TPgDataSource::TPgDataSource(TPgQuery* dataSet) {
  SetDataSet(dataSet);
}

// Nothing is notified on the way out: the consumers may be gone already.
TPgDataSource::~TPgDataSource() {
  if (FDataSet)
    FDataSet->RemoveDataSource(this);
  for (TPgDataLink* link : FLinks)
    link->DataSourceDestroyed();
}

void TPgDataSource::DataSetDestroyed() {
  FDataSet = nullptr;
}

void TPgDataSource::SetDataSet(TPgQuery* dataSet) {
  if (dataSet == FDataSet)
    return;
  if (FDataSet)
    FDataSet->RemoveDataSource(this);
  FDataSet = dataSet;
  if (FDataSet)
    FDataSet->AddDataSource(this);
  DataEvent(deDataSetChange, nullptr);
}

void TPgDataSource::SetEnabled(bool enabled) {
  FEnabled = enabled;
  // Events are dropped silently while disabled, so enabling again announces a dataset change that
  // brings consumers up to date.
  if (enabled)
    DataEvent(deDataSetChange, nullptr);
}

void TPgDataSource::DataEvent(TDataEvent event, TPgField* field) {
  if (!FEnabled)
    return;
  // A copy is walked because a link's callback may attach or detach links, which would invalidate
  // an iterator over FLinks itself.
  for (TPgDataLink* link : std::vector<TPgDataLink*>(FLinks))
    link->DataEvent(event, field);
  switch (event) {
  case deUpdateState:
    if (OnStateChange)
      OnStateChange(*this);
    break;
  case deUpdateRecord:
    if (OnUpdateData)
      OnUpdateData(*this);
    break;
  default:
    if (OnDataChange)
      OnDataChange(*this, event == deFieldChange ? field : nullptr);
    break;
  }
}

void TPgDataSource::AddLink(TPgDataLink* link) {
  // Duplicates are ignored, so each link is notified once per event.
  if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
    FLinks.push_back(link);
}

void TPgDataSource::RemoveLink(TPgDataLink* link) {
  FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}
