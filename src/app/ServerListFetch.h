#pragma once
// A text list of the update server (firmware index, version list, backup
// list) read on a thread of its own (CServerWork):
//
//   m_fetch.Start(url, kListDownloadLimits, [this](ListDownloadResult list) {
//     ... on the user-interface thread, as DownloadServerList returned ...
//   });

#include <functional>
#include <string>

#include "app/ServerWork.h"

class CServerListFetch : public CServerWork {
 public:
  // How the download ended, and the list on success.
  using Completion = std::function<void(ListDownloadResult list)>;

  using CServerWork::CServerWork;

  // Fetches url; a fetch still running is cancelled first.
  void Start(const std::string& url, const DownloadLimits& limits, Completion done);
};
