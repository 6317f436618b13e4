#include "operations/commands.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "chips/families.h"
#include "core/channel_glance.h"
#include "core/format.h"
#include "core/info_list.h"
#include "core/main_window_model.h"
#include "job/run_job.h"
#include "link/commands.h"
#include "operations/attempts.h"
#include "operations/chains.h"
#include "operations/chip_serials.h"
#include "operations/discovery.h"
#include "operations/firmware_upgrade.h"
#include "operations/job_options.h"
#include "operations/read_address.h"
#include "operations/results.h"

namespace dravon {
namespace {

void ShowChipSettingPage(Station& s) {
  s.window["ViewPageCtrl"].index = 0;
}

bool ChipGuard(Station& s) {
  if (s.app.chipSelected) return true;
  s.host.ShowMessage(BoxKind::Information, s.texts.selectChipFirst);
  return false;
}

bool FileGuard(Station& s) {
  if (s.app.fileLoaded) return true;
  s.host.ShowMessage(BoxKind::Information, s.texts.loadFileFirst);
  return false;
}

bool ChannelZeroGuard(Station& s) {
  if (s.channels[0].found) return true;
  s.host.ShowMessage(BoxKind::Information, s.texts.connectDevice);
  return false;
}

bool AnyChannelBusy(const Station& s) {
  for (const Channel& c : s.channels) {
    if (c.busy) return true;
  }
  return false;
}

// A read fills the images the next click programs: it waits until no programmer works.
bool ChannelZeroIdle(Station& s) {
  if (!AnyChannelBusy(s)) return true;
  s.host.ShowMessage(BoxKind::Information, s.texts.programmersBusy);
  return false;
}

enum class AutoFlag { Set, Clear, Keep };

// Which serial numbers the started channels' chips get.
enum class Serials {
  None,     // the operation writes no main flash
  OnLine,   // each chip its own number, when the panel asks for it (Auto, Prog)
  OffLine,  // the programmers number the chips themselves (Download)
};

struct FanOut {
  bool needsFile;
  bool emptyLine;
  bool optionLine;  // the family's option line before the channels start
  AutoFlag autoSequence;
  Serials serials;
  ChipOperation operation;  // what the production record calls it
  std::function<void(Station&, int)> start;
};

void Run(Station& s, const FanOut& f) {
  if (!ChipGuard(s)) return;
  if (f.needsFile && !FileGuard(s)) return;
  if (f.emptyLine) AddPlainLine(s, "");
  const std::optional<JobSettings> settings = GatherJobOptions(s);
  if (!settings) return;
  const bool online = f.serials == Serials::OnLine && OnlineSerialNumbers(s);
  // A serial number that cannot be placed stops the command before any channel starts.
  if (online && !PrepareSerialNumbers(s)) return;
  if (f.serials == Serials::OffLine && !CheckOfflineSerialPlan(s)) return;
  if (!ProgramUnrecordedConfirmed(s)) return;
  // Each programmer about to get the download gets its plan before any of them starts.
  std::array<OfflinePlan, kChannelCount> plans{};
  if (f.serials == Serials::OffLine) {
    std::array<bool, kChannelCount> starting{};
    for (int k = 0; k < s.app.channelCount && k < kChannelCount; ++k) {
      const Channel& c = s.channels[k];
      starting[k] = c.found && !c.busy && !c.upgradeFailed;
    }
    if (!PlanOfflineSerials(s, starting, plans)) return;
  }
  if (f.optionLine) {
    if (const ChipFamily* family = FamilyOf(s.chip.vendor)) family->ShowOptionBeforeStart(s);
  }
  // The click's run job: the channels it starts work from it alone.
  std::shared_ptr<const RunJob> job =
      FreezeRunJob(s, *settings, s.record.sink != nullptr && OperationUsesImage(f.operation));
  // A job changed since its release was opened is no longer that release: its rows say so.
  if (!s.app.releaseName.empty() && JobIdentity(*job) != s.app.releaseIdentity) {
    AddInfoLine(s, Format(s.texts.releaseNoLongerMatches, {s.app.releaseName}));
    s.app.releaseName.clear();
    s.app.releaseDigest.clear();
    s.app.releaseIdentity.clear();
    auto unreleased = std::make_shared<RunJob>(*job);
    unreleased->releaseName.clear();
    unreleased->releaseDigest.clear();
    job = std::move(unreleased);
  }
  if (f.serials == Serials::OffLine) {
    auto planned = std::make_shared<RunJob>(*job);
    planned->offlinePlans = plans;
    job = std::move(planned);
  }
  BeginJob(s, f.operation, *job);
  int found = 0;
  int started = 0;
  for (int k = 0; k < s.app.channelCount && k < kChannelCount; ++k) {
    Channel& c = s.channels[k];
    found += c.found != 0;
    // A listed channel without a programmer is said, in the list and on its bar, not skipped
    // silently; a channel that is still working keeps its reply bytes and its chain as they are.
    if (!c.found && !c.busy) {
      ChannelLine(s, Format(s.texts.channelNotStarted, {c.port ? c.port->Name() : std::string()}),
                  k);
      ShowNotConnected(s, k);
    }
    if (!c.found || c.busy) continue;
    if (f.operation == ChipOperation::Download && RefusedAfterFailedUpgrade(s, k)) continue;
    if (online && !GiveSerialNumber(s, k)) continue;
    if (f.serials == Serials::OffLine) c.offlinePlan = plans[k];
    ++started;
    c.rxCount = 0;
    if (f.autoSequence != AutoFlag::Keep) c.autoSequence = f.autoSequence == AutoFlag::Set;
    // Runs that program or verify a chip count it on the bar.
    c.countsChip = f.operation == ChipOperation::Auto || f.operation == ChipOperation::Program ||
                   f.operation == ChipOperation::Verify;
    if (!online && f.serials == Serials::OnLine) c.snActive = 0;
    c.runJob = job;
    BeginAttempt(s, k);
    LaunchOnChannel(s, k, f.start);
  }
  // A click that starts nothing says why; the busy box goes once the programmers are done.
  if (started == 0 && found == 0) s.host.ShowMessage(BoxKind::Information, s.texts.connectDevice);
  if (started == 0 && found != 0) {
    s.host.ShowPassingMessage(BoxKind::Information, s.texts.programmersBusy,
                              [&s] { return AnyProgrammerBusy(s); });
  }
}

// A read of channel 0's chip, kept in the production record like any other attempt.
void LaunchRead(Station& s, const JobSettings& settings,
                const std::function<void(Station&, int)>& start) {
  const std::shared_ptr<const RunJob> job = FreezeRunJob(s, settings, false);
  BeginJob(s, ChipOperation::Read, *job);
  s.channels[0].runJob = job;
  BeginAttempt(s, 0);
  LaunchOnChannel(s, 0, start);
}

void Read(Station& s, bool switchPage, const std::function<void(Station&, int)>& start) {
  if (switchPage) ShowChipSettingPage(s);
  if (!ChipGuard(s)) return;
  const std::optional<JobSettings> settings = GatherJobOptions(s);
  if (!settings) return;
  if (!ChannelZeroGuard(s) || !ChannelZeroIdle(s)) return;
  LaunchRead(s, *settings, start);
}

}  // namespace

void AutoSpdBtnClick(Station& s) {
  ShowChipSettingPage(s);
  Run(s, {true, true, true, AutoFlag::Set, Serials::OnLine, ChipOperation::Auto, StartAutoProgram});
}

void SpdBtnDownLoadClick(Station& s) {
  ShowChipSettingPage(s);
  Run(s, {true, true, true, AutoFlag::Keep, Serials::OffLine, ChipOperation::Download,
          StartJobDownload});
}

void SpdBtnBlankChkClick(Station& s) {
  ShowChipSettingPage(s);
  Run(s,
      {false, true, false, AutoFlag::Clear, Serials::None, ChipOperation::Blank, StartBlankCheck});
}

void SpdBtnEraseClick(Station& s) {
  ShowChipSettingPage(s);
  Run(s, {false, true, false, AutoFlag::Clear, Serials::None, ChipOperation::Erase,
          [](Station& st, int k) { StartErase(st, k, st.texts.eraseAnnouncement); }});
}

void SpdBtnProgClick(Station& s) {
  ShowChipSettingPage(s);
  Run(s, {true, true, false, AutoFlag::Clear, Serials::OnLine, ChipOperation::Program,
          StartProgramMain});
}

// A verify checks each chip against what its channel last programmed, its serial number too.
void SpdBtnVerifyClick(Station& s) {
  ShowChipSettingPage(s);
  Run(s, {true, true, false, AutoFlag::Clear, Serials::None, ChipOperation::Verify, StartVerify});
}

void SpdBtnWrtOPBClick(Station& s) {
  ShowChipSettingPage(s);
  Run(s, {false, true, false, AutoFlag::Clear, Serials::None, ChipOperation::Options,
          StartWriteOption});
}

void WriteEepDataMemory1Click(Station& s) {
  ShowChipSettingPage(s);
  Run(s, {true, false, false, AutoFlag::Clear, Serials::None, ChipOperation::Program,
          StartProgramEep});
}

void ReadChipMemory1Click(Station& s) {
  Read(s, true, StartReadMain);
}
void ReadEEPMemory1Click(Station& s) {
  Read(s, false, StartReadEep);
}
void ReadOptionByte1Click(Station& s) {
  Read(s, true, StartReadOption);
}
void ReadChipCheckSum1Click(Station& s) {
  Read(s, true, StartReadChecksum);
}

void ReadOnChannelZero(Station& s, const std::function<void(Station&, int)>& start) {
  Read(s, true, start);
}

void ReadSpcAddressClick(Station& s) {
  ShowChipSettingPage(s);
  if (!ChipGuard(s) || !ChannelZeroGuard(s) || !ChannelZeroIdle(s)) return;
  const std::optional<JobSettings> settings = GatherJobOptions(s);
  if (!settings) return;
  if (!RunSetAddressDialog(s)) return;  // cancelled: nothing is read
  // The dialog is modal: another command may have taken channel 0 meanwhile.
  if (!ChannelZeroGuard(s) || !ChannelZeroIdle(s)) return;
  LaunchRead(s, *settings, [](Station& st, int k) {
    st.channels[k].state = ChannelState::ReadAddress;
    ArmChannel(st, k, 500, st.channels[k].runJob->chip.mainSize, ProgressMode::Tick);
    st.channels[k].gauge.value = 250;
    Sent(st, k, SendReadAddress(st, k));
  });
}

void ReadMG32xxChipID1Click(Station& s) {
  ShowChipSettingPage(s);
  if (!ChipGuard(s) || !ChannelZeroGuard(s) || !ChannelZeroIdle(s)) return;
  LaunchRead(s, JobSettings{}, [](Station& st, int k) {
    st.channels[k].state = ChannelState::ReadChipInfo;
    AddInfoLine(st, st.texts.readChipInfoLine);
    ArmChannel(st, k, 500, st.channels[k].runJob->chip.mainSize, ProgressMode::Tick);
    Sent(st, k, SendChipAction(st, ChannelId{k}, ChipAction::ReadChipInfo));
  });
}

void StartOfflineProgrm1Click(Station& s) {
  // Reopening the ports would cut the running operations off halfway.
  if (AnyChannelBusy(s)) {
    s.host.ShowPassingMessage(BoxKind::Information, s.texts.programmersBusy,
                              [&s] { return AnyProgrammerBusy(s); });
    return;
  }
  AddInfoLine(s, s.texts.startOffline);
  BeginJob(s, ChipOperation::OfflineStart);
  s.ports.names.clear();
  ++s.ports.revision;
  for (int k = 0; k < s.app.channelCount && k < kChannelCount; ++k) {
    Channel& c = s.channels[k];
    c.rxCount = 0;
    c.found = 0;
    c.busy = 0;
    c.gauge.value = 0;
    if (c.port && c.port->IsOpen()) c.port->Close();
  }
  BuildPortList(s);
  const std::vector<std::string> list = s.ports.names;
  for (size_t i = 0; i < list.size() && i < kChannelCount; ++i) {
    Channel& c = s.channels[i];
    c.timeoutTicks = 300;
    if (c.port && PortNameUsable(list[i])) {
      c.port->SetName(list[i]);
      RefreshGaugeCaption(s, static_cast<int>(i));
      std::string error;
      // The start goes out 30 ms after its port opened, one port after the other (Timer1).
      if (!RefusedAfterFailedUpgrade(s, static_cast<int>(i)) && c.port->Open(error)) {
        c.offlineDelay = static_cast<uint8_t>(3 * (i + 1));
        BeginAttempt(s, static_cast<int>(i));
      }
    }
    if (i + 1 >= s.app.channelCount) break;
  }
}

}  // namespace dravon
