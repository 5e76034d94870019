#pragma once

#include <QString>

// What the frame asks of the object that keeps its child windows and opens
// its modal dialogs.
class TFormManager {
public:
  virtual ~TFormManager() = default;
  virtual void OpenTaskFile(const QString& fileName) = 0;
  virtual void ActivatePage(int index) = 0;
  virtual int GetPageCount() = 0;
  virtual void CloseAll() = 0;
};
