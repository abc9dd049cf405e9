#pragma once
// The profile loaders' news as signals: the loaders call on their own threads, the
// signals reach the side bar queued on the GUI thread.
#include <QObject>

#include "app/config/ProfileList.h"

namespace tonecast::ui {

class ProfileLoaderBridge : public QObject, public config::ProfileListObserver {
  Q_OBJECT
 public:
  using QObject::QObject;
  void OnCurrentProfileKnown() override { emit ListChanged(); }
  void OnEntryAdded() override { emit ListChanged(); }
  void OnSystemListComplete() override {
    emit ListChanged();
    emit SystemListComplete();
  }
  void OnUserListComplete() override { emit ListChanged(); }

 signals:
  void ListChanged();
  void SystemListComplete();
};

}  // namespace tonecast::ui
