/*
 * Supplies the English edition of the program's user-visible text as one constant Texts object,
 * kEnglishTexts, filled with designated initializers. Three tables in an anonymous namespace hold
 * the entries that come as lists: messages for whole-byte result codes, messages for low-bit
 * result codes, and captions keyed by control name. kEnglishTexts points at those tables and
 * records their lengths, while every other member is a string literal, many of them with
 * printf-style placeholders. All of it is constant data with static storage, so the pointers stay
 * valid for the whole run and nothing has to be set up before use.
 */
#include "texts/texts.h"

#include <iterator>

namespace dravon {
namespace {

// Pairs result codes with messages, one code per entry; the table is read through
// kEnglishTexts.wholeByteCodes with the length set beside it, so entries may be added or removed
// without touching any count. The ten entries here give a wholeByteCodeCount of 10. The codes are
// not sorted, so a reader has to scan the whole table rather than search it by halves.
constexpr CodeText kWholeByteCodes[] = {
    {0xE1, "ISP Mode Protection with Access Code!"},
    {0xE2, "ISP Mode Chip Erase Protect is set!"},
    {0xE3, "ISP Mode Chip Erase/Access Protect is set!"},
    {0xE4, "ISP Mode OID Check is not passed!"},
    {0xA6, "USB RX Time Out!"},
    {0xB2, "ID is not unmatched!"},
    {0xE0, "USB Communication Error!"},
    {0xFA, "Socket Detect Error or Not Connected!"},
    {0xFB, "Socket Life Time is Out of Cycles!"},
    {0xFD, "Socket Is Not Identificated!"},
};

// A second code table, kept apart from the whole-byte table and exposed as lowBitsCodes with its
// own count of 18. Two codes, 0x04 and 0x07, carry the same text, so a message alone does not
// identify which code produced it. Like the first table, it is listed in rising code order here
// but nothing enforces that order.
constexpr CodeText kLowBitsCodes[] = {
    {0x04, "Chip error: Arm Fault Response!"},
    {0x07, "Chip error: Arm Fault Response!"},
    {0x0B, "Chip error: No Response!"},
    {0x10, "Chip Has been Written Protected!"},
    {0x13, "Chip Has been Read out Protected!"},
    {0x15, "Command Execute Failed!"},
    {0x20, "Packet Error!"},
    {0x25, "Unknow Command or not Support!"},
    {0x27, "UnSupported Command!"},
    {0x2C, "Flash Memory Error!"},
    {0x31, "Chip Data Verify error!"},
    {0x34, "Chip check Sum unmatched!"},
    {0x36, "Chip error!"},
    {0x38, "Manufacturing error!"},
    {0x40, "Command Execute Time Out!"},
    {0x45, "Command Execute Error!"},
    {0x47, "Write S/N Error!"},
    {0x60, "Programming Interface error: No Response!"},
};

// Captions keyed by control name, with four fields per entry: the name, the caption, and two
// optional strings. Only RadioGrpRST fills the third field, with its items separated by newlines
// ("Output Low", "Shut Reset (HiZ)", "Reset and Shut"); every other entry leaves it null, and all
// 45 entries leave the fourth null, so any code reading this table meets nullptr in those fields.
// An ampersand in a caption is kept as the mnemonic marker that toolkits of this kind use for menu
// and button keys.
constexpr ControlText kControlTexts[] = {
    {"SpdBtnExit", "&Eixt", nullptr, nullptr},
    {"SpdBtnOpen", "&Load", nullptr, nullptr},
    {"SpdBtnLoadMore", "Load &More", nullptr, nullptr},
    {"SpdBtnLdPrj", "Open &Project", nullptr, nullptr},
    {"SpdBtnDownLoad", "&Download", nullptr, nullptr},
    {"AutoSpdBtn", "&AutoProg", nullptr, nullptr},
    {"SpdBtnBlankChk", "&Blank", nullptr, nullptr},
    {"SpdBtnErase", "&Erase", nullptr, nullptr},
    {"SpdBtnProg", "&Prog.", nullptr, nullptr},
    {"SpdBtnVerify", "&Verify", nullptr, nullptr},
    {"SpdBtnWrtOPB", "&Wrt.Cfg.", nullptr, nullptr},
    {"GroupBoxChip", "Chip Set", nullptr, nullptr},
    {"GroupBoxCfg", "Program Config", nullptr, nullptr},
    {"GroupBoxCom", "Communication", nullptr, nullptr},
    {"LabelSelDev", "Select Device: ", nullptr, nullptr},
    {"BitBtnFindDev", "&Connect Dev.", nullptr, nullptr},
    {"LabelMcu", "MCU Type: ", nullptr, nullptr},
    {"LabelCpInf", "Chip Info: ", nullptr, nullptr},
    {"RadioGpVolt", "Voltage", nullptr, nullptr},
    {"RadioGrpSpdF", "Speed", nullptr, nullptr},
    {"ChkBoxErsEEP", "Erase Data Flash", nullptr, nullptr},
    {"ChkBoxPrgEEP", "Prog. Data Flash", nullptr, nullptr},
    {"CheckBoxOpt", "Prog. Option Byte", nullptr, nullptr},
    {"TabSheetCP", "Number/Detect", nullptr, nullptr},
    {"LabelMaxNum", "Max. Numb: ", nullptr, nullptr},
    {"CheckBoxCtrl", "Enable Number Limit", nullptr, nullptr},
    {"ChkBoxBlkEr", "Anti. Piggyback", nullptr, nullptr},
    {"ChkBoxAuto", "Enab. Auto-Start", nullptr, nullptr},
    {"LabelTimIn", "Chip In Stable Time(ms):", nullptr, nullptr},
    {"LabelTimOut", "Chip Out Stable Time(ms):", nullptr, nullptr},
    {"TabSheetSN", "S/N Set", nullptr, nullptr},
    {"LabelSNC", "S/N Initial:", nullptr, nullptr},
    {"LabelSnGain", "S/N Gain: ", nullptr, nullptr},
    {"LabelSNAddr", "S/N Address:", nullptr, nullptr},
    {"SNOrderChk", "S/N Big Endian", nullptr, nullptr},
    {"CheckBoxSN", "Enable S/N", nullptr, nullptr},
    {"ChkBoxPCSN", "Enable Online SN", nullptr, nullptr},
    {"ChkBoxSNDP", "S/N Decimal Display", nullptr, nullptr},
    {"ButtonCfgSN", "Fill SN Data", nullptr, nullptr},
    {"TabSheetSG", "Control Set", nullptr, nullptr},
    {"ChkBoxVDD", "Shut VOUT after programmed", nullptr, nullptr},
    {"CheckBoxRun", "Run Chip after programmed", nullptr, nullptr},
    {"LabelPowUp", "Pow On Time(ms): ", nullptr, nullptr},
    {"LabelPowDW", "Pow Down Time(ms): ", nullptr, nullptr},
    {"RadioGrpRST", "Set Reset", "Output Low\nShut Reset (HiZ)\nReset and Shut", nullptr},
};

}  // namespace

// Designated initializers have to follow the declaration order of Texts, so a member placed out of
// order will not compile, and a member left out falls back to its default. The counts come from
// std::size cast to int, which keeps them in step with the tables: for example 45 control texts,
// 10 whole-byte codes and 18 low-bit codes. The placeholders in each string have to match, in
// order and type, the arguments the callers pass. For example, "0x%0.8x" prints 0x1f as
// "0x0000001f". The four errorsNotShown variants cover each singular and plural pairing of their
// two counts, and newline-separated strings such as recordViewColumns hold one item per line.
const Texts kEnglishTexts{
    .editionName = "English",

    .applicationTitle = "DravonQ40LAP Flash MCU Programmer",
    .mainCaption = "DravonQ40LAP Programmer Wizard",
    .greeting = "Hello DravonQuev-MAR User! ------ ",
    .fileNotFoundConfirm = "File \"%s\" not found, Please confirm!",
    .projectFileNotFound = "File of %s is not found!",
    .downloadSuccess = "Download Success",
    .unattendedNoProgrammers = "Only %d of %d programmers answered; the download was not started!",
    .unattendedDownloadFailed = "The job download failed on %d of %d programmers!",

    .projectCreated = "Created Project File : ",
    .projectNotVelmor = "Not Valid Velmor Project File!",
    .projectCorrupted = "Project File Data Has Been Corrupted!",
    .projectOpenSuccess = "Project File Open Success!",
    .projectLoading = "Load Velmor Project file of \"%s\".",

    .fileLoadAborted =
        "Loading \"%s\" was aborted: nothing of the file is loaded, the buffer is as it was "
        "before!",
    .fileNoChipData =
        "File \"%s\" holds no data for the chip: nothing is loaded, the buffer is as it was "
        "before!",
    .fileEmpty = "File \"%s\" is empty, nothing is loaded!",
    .errorsNotShown = "Not shown one by one: %d more line errors, %d more addresses out of Chip.",
    .errorsNotShown1N = "Not shown one by one: %d more line error, %d more addresses out of Chip.",
    .errorsNotShownN1 = "Not shown one by one: %d more line errors, %d more address out of Chip.",
    .errorsNotShown11 = "Not shown one by one: %d more line error, %d more address out of Chip.",
    .fileCutOff =
        "File \"%s\" ends without its end record, it is cut off: nothing is loaded, the buffer "
        "is as it was before!",
    .recordsSkipped = "File \"%s\": %d records with errors were skipped!",
    .recordsSkippedStatus = "%d records skipped!",

    .controlTexts = kControlTexts,
    .controlTextCount = static_cast<int>(std::size(kControlTexts)),
    // The commands of the command table that bring texts of their own (none yet).
    .commandTexts = {},
    .comboBoxComText = "Select Device",
    .mcuNamePrompt = "Please select Chip....",
    .fileChecksumCaption = "File CheckSum: ",
    .chipChecksumCaption = "Chip CheckSum: ",
    .fileChecksumValue = "File CheckSum: 0x%0.8x",
    .chipChecksumValue = "Chip CheckSum: 0x%0.8x",
    .notValidInteger = "'%s' is not a valid integer value",
    .exitWhileBusy = "Programmers are still working. Exit anyway?",
    .readAddressCancel = "Cancel",
    .clearInfoConfirm =
        "Clear all information? Cleared lines will not be in the log written at exit.",
    .logNotWritten = "Log file %s was not written: %s",

    .readAddressCaption = "Specify Read Address",
    .readAddressLabel = "Set the Start Read Address: ",
    .readLengthLabel = "Set the Length to be read: ",
    .aboutCaption = "About",
    .aboutTitle = "DravonQ40LAP Flash MCU Programmer",
    .aboutVersion = "Version V1.3",
    .aboutDate = "Release Date: 2026-12-11",

    .selectChipFirst = "Please select chip type first!",
    .loadFileFirst = "Please load the object file first!",
    .connectDevice = "Please connect the device!",

    .writeLogError = "Write Log File error!",
    .logFileHeader = "Velmor Log File!",

    .addressOutOfChip = "Address \"0x%0.8x\" is out of Chip!",
    .lineDataError = "Line %d Data Error : %d.",
    .formatError = "Object file format error(not matche the extend name)!",
    .outOfFlashSpace = "The Object File is out of the chip flash address space, please confirm!",
    .outOfEepSpace = "The Object File is out of the chip EEP address space, please confirm!",
    .fileCrc32 = "Object File CRC32 Checksum = 0x%0.8x",
    .fileStartAddress = "Object File Start Address  = 0x%0.8x.",
    .fileEndAddress = "Object File End Address    = 0x%0.8x.",
    .fileAcc32 = "Object File ACC32 Checksum = 0x%0.8x",
    .programmedSize = "Chip Actual Programmed Data Size is: %dBytes/0x%0.8x.",
    .eepFileStartAddress = "Load EEP File Start Address  = 0x%0.8x.",
    .eepFileEndAddress = "Load EEP File End Address    = 0x%0.8x.",
    .eepFileAcc32 = "Load EEP File ACC32 Checksum = 0x%0.8x.",
    .mainFlashAcc32 = "Chip Main Flash ACC32 CheckSum = 0x%0.8x.",
    .eepDataAcc32 = "Chip EEP Data ACC32 CheckSum   = 0x%0.8x",
    .chipAcc32 = "Chip ACC32 CheckSum is : 0x%0.8x",
    .readMainAcc32 = "Read Chip Main Flash ACC32 CheckSum = 0x%0.8x.",
    .readEepAcc32 = "Read Chip EEP Data ACC32 CheckSum = 0x%0.8x.",
    .binOffsetCaption = "Set Binary Offset Address",
    .binOffsetLabel = "Set Binary Offset Address: ",
    .binOffsetRefused =
        "Offset Address \"0x%0.8x\" is out of the chip address space, nothing is loaded!",
    .fileHasBeenLoaded = "File \"%s\" has been loaded!",
    .eepFileHasBeenLoaded = "EEP Data file of \"%s\" hasn been loaded.",
    .fileOpenError = "Cannot open file \"%s\": %s",
    .fileWriteError = "Cannot write file \"%s\": %s",

    .chipSelected = "Chip \"%s\" has been selected!",
    .memoryWithEep = "Main Flash=%dByte, EEP=%dBytes",
    .memoryNoEep = "Main Flash= %dBytes, No EEP.",
    .mainFlashSize = "Chip Main Flash Memory Size = %dBytes/%dKB.",
    .mainFlashStart = "Chip Main Flash Start Address = 0x%0.8x.",
    .mainFlashEnd = "Chip Main Flash End Address  = 0x%0.8x.",
    .eepDataStart = "Chip EEP Data Start Address = 0x%0.8x.",
    .eepDataEnd = "Chip EEP Data End Address   = 0x%0.8x.",
    .chipSelectCaption = "ChipSelForm",
    .vendorGroupCaption = "选择芯片厂家",
    .chipOkButton = "OK",
    .chipNoButton = "No",
    .driverNotExists = "Error Chip or Driver not exists!",
    .noDriverFound = "No Driver Has been Founded, Please Check!",
    .driverFileMissing = "File \"%s\" is not exists, please check it!",
    .driverCheckError = "Driver Data Check Error, File may be corrupted!",
    .ac78OptionCaption = "Config N32xx Option Byte Wizard",
    .aucuConfigCaption = "Config Setting ",

    .noComPort = "No COM Port",
    .searchingDevices = "Searching Devices............",
    .checkingDevice = "Checking Device %d In %s............",
    .findDevice = "Find Device: %s!",
    .noDeviceFound = "No Dvice Found!",
    .pleaseConnectDevice = "Please Connect device......",
    .errorOpeningPort = "Error opening serial port:%s",
    .startUpgrade = "Start to Upgrade Programmer %ds Firmware......",
    .upgradeCompleted = "Programmer %ds Firmware Fpgrade Completed!",
    .portLost = "Programmer connection lost: %s!",
    .noDeviceConnected = "No Device is Connected!",

    .portNameUnusable = "the name holds a control character",
    .checkCableHint = "Check the cable of port %s, then press Connect Dev.",
    .noAnswerOnPort = "No programmer answered on port %s: check the cable, then press Connect Dev.",
    .portListedTwice = "Port %s is listed twice in ConfigDqg.ini; it is used once!",
    .noProgrammerPort = "No programmer port is listed or found; the download was not started!",
    .firmwareFileBad = "The programmer firmware file %s is damaged; no programmer is upgraded!",
    .upgradeNotAcknowledged =
        "The programmer did not acknowledge the firmware block; the upgrade failed!",
    .upgradeFailedStop = "A programmer firmware upgrade failed; the download was not started!",
    .upgradeRetryHint = "The last firmware upgrade failed: press Connect Dev. to try it again.",
    .noJobAfterFailedUpgrade =
        "The firmware upgrade of this programmer failed: it gets no job and is not started off "
        "line.",

    .announceJobDownload = "Start to Download Chip Data......",
    .announceMainDownload = "Start to Download Main Flash Data......",
    .announceEepDownload = "Start to Dwonload EEP Data......",
    .announceAuto = "Start Auto-Programming, Do Chip Blank Checking......",
    .announceBlankCheck = "Start to Chip Blank Checking......",
    .announceProgramMain = "Start to Program Main Flash Data......",
    .announceProgramEep = "Start to program EEP Data......",
    .announceVerifyMain = "Start to Verify Main Flash Data......",
    .announceVerifyEep = "Start to Verify EEP Data......",
    .announceWriteOption = "Write Chip Option/Config Data......",
    .announceReadOption = "Read Chip Option/COnfig Data ......",
    .announceReadMain = "Read Chip Main Flash Data......",
    .announceReadEep = "Read Chip EEP Data......",
    .announceReadChecksum = "Read Chip CheckSum Data......",
    .mainProgrammingSuccess = "Main Flash Programming Success!",
    .downloadDone = "Data Donwload Success!",
    .eraseAnnouncement = "Do Chip Erase......",
    .readChipInfoLine = "Read Chip Information Data......",
    .startOffline = "Start Off-Line Programming......",
    .mainDownloadSuccess = "Main Flash Programm Successed!",
    .chipErased = "Chip has been erased!",
    .chipBlank = "Chip is Blank!",
    .notBlankErasing = "Chip is not blank, do erasing......",
    .notBlank = "Chip is not blank!",
    .protectedErasing = "Chip has been protected, do erasing......",
    .protectedChip = "Chip has been read out protected!",
    .eepProgramSuccess = "EEP Data Programm Successed!",
    .mainVerifySuccess = "Main Flash Data Verify Successed!",
    .eepVerifySuccess = "EEP Data Verify Successed!",
    .chipProgrammingSuccess = "Chip programming Successed!",
    .writeOptionSuccess = "Write Option Byte Successed!",
    .mainReadOut = "Main Flash Has been read out!",
    .chipInfoReadOut = "Chip Information Data has been read out!",
    .optionReadOut = "Option Bytes have been read out!",
    .addressReadOut = "Memory Data at the address has been read out!",
    .eepReadOut = "EEP Data has been read out!",
    .readChecksumLine = "Read Chip CRC/ACC CheckSum:  0x%0.4x/0x%0.4x.",
    .verifyMismatch = "Chip %d: Address=0x%0.8x,Buffer=0x%0.2x,Chip=0x%0.2x",
    .addressOutOfMemory = "Address is out of Chip Memory!",

    .fixedSnNeedsChip = "请先选择芯片并加载数据文件！",
    .fixedSnEmpty = "Please input valid Serial No. Data!",
    .fixedSnCaption = "Config S/N Constant",
    .fixedSnAddressLabel = "Data Starting Address:",
    .fixedSnAreaCaption = " SN Address Scope ",
    .fixedSnAreaItems = "Main Flash Area\nEEP Flash Area",
    .fixedSnFormatCaption = "数据格式",
    .fixedSnFormatItems = "ASCII Code(String)\nHEX Data",
    .fixedSnDataLabel = "Data Content(Hex data Separated by spaces):  ",

    .logDialogCaption = "Config Log File.",
    .logEnable = "Generate Log File ",
    .logCreationCaption = "Log File Location",
    .logCreationItems = "System Auto-Create Log File\nCustomer Defined Log File",
    .logModeCaption = "Customer Log File Config",
    .logModeItems = "Creat new File\nOverWrite Old File\nAppend to Old File",
    .logFileLabel = "Specific Log FileName:   ",
    .logOpenButton = "Open",
    .logNameMissing = "Please input valid Log file name!",

    .operationSuccess = "Operation Success!",
    .commandTimeOut = "Command Executed Time Out!",
    .phaseInitInterface = "Initial Programming Interface ....",
    .phaseBlankCheck = "Chip Blank Checking....",
    .phaseErase = "Do Chip Erasing....",
    .phaseProgramMain = "Do Main Flash Programming....",
    .phaseProgramEep = "Do EEP Data Programming....",
    .phaseVerifyMain = "Do Main Flash Verification....",
    .phaseVerifyEep = "Do EEP Data Verification....",
    .phaseOptionBytes = "Do Chip Option Byte Programming....",
    .programmingCompleted = "Progrmming Completed : ",
    .completedSuccess = "Successed !",
    .completedFailed = "Failed : Error=0x%0.2x!",
    .okNgCounts = "OK=%d, NG=%d.",

    .wholeByteCodes = kWholeByteCodes,
    .wholeByteCodeCount = static_cast<int>(std::size(kWholeByteCodes)),
    .lowBitsCodes = kLowBitsCodes,
    .lowBitsCodeCount = static_cast<int>(std::size(kLowBitsCodes)),
    .operationFailedCode = "Opertaion Failed! Error Code : 0%d/0x%0.2x.",

    .snGiven = "Serial number 0x%0.8x is given to this chip.",
    .snPassed = "Chip with serial number 0x%0.8x passed.",
    .snFailed = "Chip with serial number 0x%0.8x failed; the number is not given again.",
    .snRangeExtended = "The programmed range is extended to hold the serial number: %dBytes.",
    .snGainZero = "The serial number gain must not be 0: every chip would get the same number!",
    .snStepTooLarge =
        "The serial number gain times %d programmers (0x%0.8x) does not fit the programmers' "
        "16-bit step; choose a smaller gain!",
    .programmersBusy = "Programmers are still working; wait until they finish!",
    .commandNotSent = "The command could not be sent: port %s is closed or the write failed!",
    .resyncWaiting = "Waiting for the programmer to answer before the next command......",
    .noDataReply = "The programmer answered without the data asked for!",
    .imageReplacedDuringRead =
        "Another file or chip was chosen during the read; the chip's data was not taken in!",
    .dataWhereStatusAwaited = "The programmer answered with data where a status was awaited!",
    .readIncomplete = "The read did not complete; the buffers are unchanged.",
    // The log journal
    .journalRecovered = "The log of a run that did not close was recovered into %s (%d lines).",
    .journalDamaged = "%s: %d damaged journal lines were left out.",
    .journalNotRecovered =
        "The journal %s of a run that did not close could not become its log: %s. It is kept.",
    .journalNotWritten = "The journal %s cannot be written: %s. Lines are kept until it can be.",
    .journalNotOpened =
        "The journal %s cannot be created: %s. The log will hold only the lines in this list.",
    // The production record
    .recordKeptIn = "The production record is kept in %s.",
    .recordNotInProgramDir = "The production record cannot be kept in the program's folder: %s",
    .recordUnavailable =
        "The production record cannot be opened (%s); chips are programmed without it only once "
        "you confirm!",
    .recordWriteFailed =
        "A chip's result could not be written to the production record (%s); the next start asks "
        "before programming without it!",
    .recordWritingAgain = "The production record is written again.",
    .recordNotDrained =
        "The last %d chip results were not written to the production record within %d "
        "seconds; this log lists them, the record may lack them!",
    .projectSomeProgrammers =
        "%d of %d listed programmers answered: the project is loaded and its job goes to those "
        "that did.",
    .statusReportDropped =
        "A status report with a wrong check byte was dropped (%d so far); the programmer's own "
        "counts may differ from this list!",
    .chipInterrupted = "Interrupted during %s: the program closed before this chip was finished!",
    .recordGoOnUnrecorded =
        "The production record cannot be written (%s): chips programmed now get no row in it. "
        "Program them without a record?",
    // The channels at a glance
    .glanceChannel = "C%d",
    .glanceStepDownload = "Download",
    .glanceStepBlankCheck = "Blank check",
    .glanceStepErase = "Erase",
    .glanceStepProgram = "Program",
    .glanceStepVerify = "Verify",
    .glanceStepOptions = "Option bytes",
    .glanceStepRead = "Read",
    .glanceStepUpgrade = "Firmware upgrade",
    .glanceStepReconnect = "Reconnecting",
    .glanceStepInterface = "Connecting chip",
    .glancePass = "PASS",
    .glanceFail = "FAIL",
    .glanceNotConnected = "not connected",
    .channelNotStarted =
        "Not started: no programmer is connected on port %s; check the cable, then press "
        "Connect Dev.",
    .glanceNoYield = "—",
    .glanceTally = "Job %d OK %d NG %s | Session %d/%d",
    .glanceTotals = "All channels   Job: %d OK, %d NG, yield %s   Session: %d OK, %d NG, yield %s",
    .glanceTotalsJob = "All channels   Job: %d OK, %d NG, yield %s",
    .glanceUnrecorded = "NOT RECORDED",
    .glanceRowsMissing = "   Record lacks %d row(s)!",
    .recordViewMenu = "Production Record...",
    .recordViewCaption = "Production Record",
    .recordViewFrom = "From:",
    .recordViewTo = "To:",
    .recordViewChannel = "Channel:",
    .recordViewResult = "Result:",
    .recordViewSerial = "S/N:",
    .recordViewImage = "Image:",
    .recordViewAll = "All",
    .recordViewPassed = "Passed",
    .recordViewFailed = "Failed",
    .recordViewApply = "Apply",
    .recordViewExport = "Export CSV...",
    .recordViewClose = "Close",
    .recordViewColumns = "Time\nChannel\nPort\nOperation\nChip\nImage\nS/N\nResult\nMessage",
    .recordViewCount = "%d records",
    .recordViewCut = "%d records; the newest %d are shown",
    .recordViewBadTime = "'%s' is not a date (2026-12-31) or a date and time (2026-12-31 08:30)!",
    .recordViewNoRecord = "No production record is open; see the information list.",
    .recordViewReadFailed = "The production record could not be read: %s",
    .recordViewExported = "%d records exported to %s",
    .recordViewChart = "Chips per hour on %s (passed blue, failed red) and yield",
    // The command line
    .ctlDescription =
        "Runs the programmers' operations without a window, on the same engine as dravonprog.",
    .ctlCommandList =
        "Subcommands:\n"
        "  ports              list the ports and the programmers on them\n"
        "  auto               the automatic sequence (blank check, erase, program, verify)\n"
        "  blank              blank check\n"
        "  erase              erase the chip\n"
        "  program            program main flash\n"
        "  verify             verify against the image\n"
        "  options            write the option bytes\n"
        "  read WHAT [FILE]   read main, eep, options, checksum, info or range from programmer 1\n"
        "  download           download the job for off-line programming\n"
        "  upgrade            upgrade the programmers' firmware\n"
        "  export             write the production record as CSV or JSON\n"
        "  keygen KEY.pem     make an engineer's Ed25519 key pair (KEY.pem and KEY.pub)\n"
        "  release FILE.pmw   sign the project as a released job (--key, --name, --note, -o)\n"
        "  verify-job FILE.dqr  check a released job's signature and images\n"
        "  station-password   the password line of ProductionStation.cfg, password read "
        "from standard input",
    .ctlExitStatusHelp =
        "Exit status:\n"
        "  0  every channel passed\n"
        "  1  at least one channel failed\n"
        "  2  bad usage, or a file that does not load\n"
        "  3  fewer programmers answered than expected\n"
        "  4  interrupted (SIGINT or SIGTERM): ports closed and the log written\n"
        "  5  the production record lacks rows of this run (how many on standard error)",
    .ctlRecordLacks =
        "The production record lacks %d row(s) of this run: those chips were "
        "programmed but are not recorded.",
    .ctlArgCommand = "Subcommand, then its arguments.",
    .ctlHelpChip = "Chip name as the chip dialog lists it (ML630Q464 ...).",
    .ctlHelpProject = "Project file (.pmw): chip, image and settings.",
    .ctlHelpOffset = "Address at which a BIN file is placed (default: start of main flash).",
    .ctlHelpPorts = "Ports to use: all that answer (default), or a comma list.",
    .ctlHelpExpect = "Fail with status 3 unless at least N programmers answer.",
    .ctlHelpJson = "One JSON object per event and a summary per channel on standard output.",
    .ctlHelpDir =
        "Program folder (drivers, firmware, ConfigDqg.ini); default: this program's folder.",
    .ctlHelpVoltage = "Target voltage, as the panel offers it: 3.3 or 5.0 (default 5.0).",
    .ctlHelpSpeed = "SWCLK speed: fast or slow (default fast).",
    .ctlHelpDataFlash = "Program the data flash too (default off).",
    .ctlHelpEraseDataFlash = "Erase the data flash (default off).",
    .ctlHelpOptionBytes = "Write the option bytes in the automatic sequence (default off).",
    .ctlHelpSerial = "First serial number; each chip gets its own (default: none).",
    .ctlHelpSerialStep = "Step between serial numbers (default 0x01).",
    .ctlHelpSerialAddress = "Chip address of the serial number (default 0x0000FFF0).",
    .ctlHelpSerialBigEndian = "The same as --serial-byte-order big.",
    .ctlHelpSerialByteOrder =
        "Byte order of the serial number in the chip: little (the default) or big; with "
        "--project, the project's order unless given.",
    .ctlHelpAddress = "read range: start address (rounded down to 16).",
    .ctlHelpLength = "read range: length in bytes, 16 to 1024 (default 64).",
    .ctlHelpStart = "download: start off-line programming once every programmer has the job.",
    .ctlHelpCount =
        "download: each programmer programs at most N chips off line (the count limit), and "
        "numbers at most N with --serial.",
    .ctlHelpChinese = "Messages in Chinese.",
    .ctlNoCommand = "No subcommand given.",
    .ctlUnknownCommand = "Unknown subcommand: %s",
    .ctlExtraArguments = "Too many arguments: %s",
    .ctlNeedsChip = "This subcommand needs --chip or --project.",
    .ctlNeedsImage = "This subcommand needs an object file or --project.",
    .ctlChipAndProject = "--chip and --project exclude each other: the project names its chip.",
    .ctlReadWhat = "read needs what to read: main, eep, options, checksum, info or range.",
    .ctlReadNeedsFile = "read %s needs an output file.",
    .ctlRangeNeedsAddress = "read range needs --address.",
    .ctlBadNumber = "--%s: not a number: %s",
    .ctlBadChoice = "--%s: not one of the choices: %s",
    .ctlUnknownChip = "No chip named %s.",
    .ctlBadFormat =
        "%s: the extension names no format this read can write (.hex, .s19, .s28, .s37, .mot, "
        ".srec, .bin, .txt).",
    .ctlTextOnly = "%s: this read gives text; use .txt or no file.",
    .ctlPortNotListed = "Port %s is not in the port list.",
    .ctlFileNotLoaded = "%s was not loaded.",
    .ctlTooFewProgrammers = "%d programmer(s) answered, %d expected; nothing was programmed.",
    .ctlNothingStarted = "No channel started.",
    .ctlInterrupted = "Interrupted: the ports are closed and the log is written.",
    .ctlPass = "PASS",
    .ctlFail = "FAIL",
    .ctlPortLine = "C%d  %s  %s  firmware %s",
    .ctlPortSilent = "C%d  %s  no programmer",
    .ctlSummary = "%d of %d channel(s) passed.",
    .ctlWritten = "%s written.",
    .ctlWriteFailed = "%s could not be written: %s",
    .progDescription =
        "The PC control program of the DravonQ40LAP flash programmers.\n"
        "\"dravonprog job.pmw off\" downloads the project to every programmer without asking and "
        "ends with status 0 once each has it.",
    .progArgProject = "Project file whose job every programmer gets.",
    .progArgMode = "off: unattended, the window closes by itself.",
    .progHelpAllVendors = "Offer every vendor's chips in the chip dialog.",
    .ctlHelpDb =
        "export: the record file (default: DravonRecord.db in the program folder, else in the "
        "system log folder).",
    .ctlHelpCsv = "export: CSV with a header line (the default; --json gives JSON lines).",
    .ctlHelpFrom =
        "export: rows at or after a local date 2026-12-12 or date-time 2026-12-12T08:00.",
    .ctlHelpTo = "export: rows at or before WHEN (a date alone means its whole day).",
    .ctlHelpChannel = "export: channel 1..10.",
    .ctlHelpResult = "export: pass or fail.",
    .ctlHelpOffline = "export: the programmers' off-line status reports instead of chip attempts.",
    .ctlBadTime = "--%s: not an ISO 8601 date or date-time: %s",
    .ctlRecordMissing = "No production record at %s.",
    .ctlHelpKey = "release: the engineer's Ed25519 private key (PEM).",
    .ctlHelpName = "release: the release name, \"X-100 rev C\".",
    .ctlHelpNote = "release: a note kept with the release.",
    .ctlHelpOutput = "release: the released job file (default: the project's name with .dqr).",
    .ctlHelpOperator =
        "the operator's name or badge number, kept in every row (required on a production "
        "station).",
    .ctlKeygenNeedsFile =
        "keygen needs the private key's file, e.g. eng.pem (the public key goes beside it as "
        "eng.pub).",
    .ctlReleaseNeeds = "release needs a project file, --key FILE and --name TEXT.",
    .ctlVerifyNeedsFile = "verify-job needs a released job file (.dqr).",
    .ctlPasswordPrompt = "Engineer's password: ",
    .ctlPasswordAgain = "The same password again: ",
    .ctlPasswordsDiffer = "The two passwords differ: nothing was written.",
    .productionJobLocked =
        "This is a production station: the released job's chip, images and settings cannot be "
        "changed (%s). Nothing was started.",
    // The line's server
    .lineStatusConnected = "Line server: connected, %d waiting",
    .lineStatusOffline = "Line server: not connected, %d waiting",
    .lineStatusSerials = ", S/N left: %d",
    .lineForwardingTo = "Production records are forwarded to the line server %s.",
    .lineConfigProblem = "%s: %s",
    .lineNoRecord = "The line server is not used: the production record is not open (%s).",
    .lineServerError = "Line server: %s",
    .lineNotConnected = "the line server cannot be reached",
    .lineLeasePending = "a new block is being leased from the line server",
    .lineSerialsShort =
        "Only %d line serial numbers of product %s are at hand for %d chips, and no more can be "
        "had now (%s). The run is not started; no number is made up.",
    .lineOfflineNeedsLimit =
        "Off-line serial numbers of product %s come from the line server in blocks: tick the "
        "count limit and give each programmer its number of chips. Nothing was downloaded.",
    .snOfflineNeedsLimit =
        "Off-line serial numbers of %s without a count limit could run on into numbers this "
        "station gives later: tick the count limit and give each programmer its number of chips. "
        "Nothing was downloaded.",
    .lineOfflineShort =
        "No line serial block of product %s holds %u numbers for each of %d programmers now "
        "(%s). Nothing was downloaded; no number is made up.",
    .snContinuesAfter =
        "Serial numbers up to 0x%0.8x were already given at this station for %s: numbering "
        "continues at 0x%0.8x.",
    .snUsedUp =
        "No serial number after 0x%0.8x is left for %s: the run is not started, no number is "
        "given twice.",
    .snLedgerLost =
        "Serial numbers from the panel are not given: the station's own production record, "
        "which keeps the numbers already given, cannot be opened (%s), so a number could be "
        "given twice. Nothing was started.",
    .snLedgerFailed =
        "The serial numbers given cannot be kept in the production record (%s): the run is not "
        "started.",
    .lineRowSetAside =
        "The line server refused %s row %d; it is set aside and the rest goes on: %s",
    .lineConfigReadable =
        "%s can be read by other users of this computer, password included: make it readable "
        "by the station's account only (chmod 600).",
    // The option-byte dialogs in the edition's language
    .ac78LabelCaptions = {"Read protection:  ", "WDT enable:  ", "Page write protection (0-15):   ",
                          "Page write protection (16-31):   ", "Page write protection (32-47):   ",
                          "Page write protection (48-63):   ", "User data 0:   ",
                          "User data 1:   "},
    .ac78RopItems = {"RDP1=5A / RDP2=FF : Level 0--------not protected",
                     "RD1P=00 / RDP2=FF : Level 1--------read protection (reversible)"},
    .ac78WdtItems = {"WDT off", "WDT on"},
    .aucuBoxCaptions = {"Enable life-cycle permission management", "Disable UART0", "Disable UART1",
                        "Disable UART2", "Disable FUNC JTAG", "Disable UART0 BOOT",
                        "Lock Info_rgn1"},
    // The operator's desk
    .elfFileFilter = "ELF Files (*.elf,*.axf)|*.elf;*.axf",
    .elfHeaderDamaged =
        "\"%s\" is not a readable ELF file: its header is cut short or damaged. Nothing is "
        "loaded, the buffer is as it was before!",
    .elfHeaderTableOutside =
        "ELF file \"%s\" is damaged: its %d program headers run past the end of the file. "
        "Nothing is loaded, the buffer is as it was before!",
    .elfSegmentOutside =
        "ELF file \"%s\" is damaged: segment %d (at file offset 0x%x, %d bytes) runs past the "
        "end of the file. Nothing is loaded, the buffer is as it was before!",
    .elfSegmentTooLong =
        "ELF file \"%s\" is damaged: segment %d holds more bytes in the file than in memory. "
        "Nothing is loaded, the buffer is as it was before!",
    .elfAddressOverflow =
        "ELF file \"%s\": segment %d at address 0x%0.8x runs past address 0xFFFFFFFF. Nothing "
        "is loaded, the buffer is as it was before!",
    .elfSegmentsOverlap =
        "ELF file \"%s\": segments %d and %d overlap at address 0x%0.8x. Nothing is loaded, the "
        "buffer is as it was before!",
    .elfNoLoadableSegment =
        "ELF file \"%s\" has no loadable segment with data: nothing is loaded, the buffer is as "
        "it was before!",
    .elfReaderLeftOut =
        "ELF file \"%s\": this build of the program reads no ELF files. Nothing is loaded, the "
        "buffer is as it was before!",
    .releaseNoLongerMatches =
        "The job has been changed since the released job \"%s\" was opened: its chips are no "
        "longer recorded under that release.",
    .stationFileWritable =
        "The production station file %s can be changed by others than its owner, or belongs to "
        "the account that runs the program: this station trusts no released job and stays in "
        "production mode until the administrator gives the file and its folder to another "
        "account (root) and makes them writable by their owner only.",
    .stationFileUnreadable =
        "The production station file %s cannot be read (%s): this station trusts no released "
        "job and stays in production mode until the administrator mends the file.",
    .stationFileBadLine =
        "The production station file %s: line %d is not understood, so this station trusts no "
        "released job and stays in production mode until the administrator mends the file.",
    .stationKeyOutside =
        "The production station file %s: line %d names a key file that is not a public key "
        "inside the program's folder, so this station trusts no released job until the "
        "administrator mends the file.",
    .stationNoKeys =
        "The production station file %s names no trusted key: no released job can be opened.",
    .stationNoPassword =
        "The production station file names no engineer's password: only the administrator can "
        "end production mode, by changing the file.",
    .passwordWrong = "That is not the engineer's password: the station stays in production mode.",
    .passwordEmpty = "The password is empty: give one of at least 8 characters.",
    .releaseUnreadable = "The released job %s cannot be read (%s).",
    .releaseDamaged =
        "%s is not a released job, or it is damaged (line %d): it is refused and nothing "
        "changes.",
    .releaseBadSignature =
        "The released job %s has been changed since it was signed: it is refused and nothing "
        "changes.",
    .releaseUntrusted =
        "The released job %s is signed by key %s, which this station does not trust: it is "
        "refused and nothing changes.",
    .releaseImageChanged =
        "The released job %s: its %s image is not the one it was released with, so it is "
        "refused and nothing changes.",
    .releaseProjectDiffers =
        "The project in the released job %s does not give the chip and settings it was released "
        "with: it is refused and nothing changes.",
    .releaseNoTrust = "This station trusts no key, so the released job %s cannot be opened.",
    .releaseOpened = "Released job \"%s\" opened (SHA-256 %s, signed by key %s).",
    .releaseValid =
        "%s: released job \"%s\", SHA-256 %s, signed by key %s: the signature and "
        "the images are sound.",
    .releaseWritten = "Released job written to %s: \"%s\", SHA-256 %s.",
    .releaseNameBad = "A release name is 1 to 100 characters of printable text on one line.",
    .releaseNoteBad = "A release note is at most 2000 characters of printable text.",
    .keyUnreadable = "The key file %s cannot be read (%s).",
    .keyNotEd25519 = "%s is not an Ed25519 key in PEM form.",
    .keysWritten = "Private key written to %s (readable by its owner only), public key to %s.",
    .keyFileExists = "%s is there already: it is left as it is; name another file.",
    .cryptoFailed = "The cryptographic library failed: %s.",
    .productionOnlyReleased =
        "This is a production station: it runs only released jobs (.dqr) signed by a key it "
        "trusts, and %s is not one. Nothing was started.",
    .productionNeedsOperator =
        "This is a production station: name the operator with --operator NAME.",
    .operatorNameBad =
        "An operator's name or badge number is 1 to 64 characters of printable text on one line.",
    .recentFileMissing = "File \"%s\" is no longer there; it has been taken off the recent files.",
    .droppedFileUnknown =
        "File \"%s\" is neither an object file (.hex, .s19, .s37, .mot, .bin, .elf, "
        ".axf) nor a project (.pmw): nothing is loaded.",
    .chipFilterCaption = "Filter:",
    .verifyDifferingBytes =
        "Verify of the block at 0x%0.8x (%d bytes): %d byte(s) differ from the buffer.",
    .verifyDiffMenu = "Read-back Differences...",
    .verifyDiffCaption = "Read-back Differences",
    .verifyDiffChannel = "Channel:",
    .verifyDiffNone =
        "No verify has failed since the program started: there are no read-back differences "
        "to show.",
    .verifyDiffFlashes = "Main flash\nData flash",
    .verifyDiffSummary =
        "C%d, %s block at 0x%0.8x (%d bytes), failed at %s: %d bytes differ; the first %d are "
        "listed.",
    .verifyDiffSummaryOne =
        "C%d, %s block at 0x%0.8x (%d bytes), failed at %s: %d byte differs; it is listed.",
    .verifyDiffColumns = "Address\nExpected\nFound\nBits set\nBits cleared",
    .verifyDiffClose = "Close",
    .productionLocked =
        "\"%s\" is locked in production mode: the released job cannot be changed at this "
        "station.",
    .productionDropOnly =
        "File \"%s\" is not a released job (.dqr): in production mode only released jobs are "
        "opened. Nothing is loaded.",
    .operatorMenu = "Operator...",
    .operatorCaption = "Operator",
    .operatorPrompt = "Name or badge number of the operator (type it or scan the badge):",
    .operatorShown = "Operator: %s",
    .operatorNone = "Operator: (not given)",
    .operatorChanged = "Operator from now on: %s",
    .operatorRequired =
        "In production mode every chip names its operator: give your name or badge number "
        "before the first run.",
    .leaveProductionMenu = "Leave Production Mode...",
    .leaveProductionCaption = "Leave Production Mode",
    .leaveProductionPrompt = "The engineer's password:",
    .leaveProductionDone = "Production mode left: the job can be changed at this station.",
    .productionReleaseShown = "PRODUCTION  %s",
    .productionNoRelease = "PRODUCTION  (open a released job)",
    .releaseOpenMenu = "Open Released Job...",
    .releaseOpenTitle = "Open Released Job",
    .releaseFileFilter = "Released Jobs(*.dqr)|*.dqr",
    .dialogOk = "OK",
    .dialogCancel = "Cancel",
};

}  // namespace dravon
