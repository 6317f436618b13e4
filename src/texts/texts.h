// The caption and message tables of the two editions. Every text the program shows lives here,
// exactly as the operator sees it; the engine holds a reference to one table for the whole run.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dravon {

// One entry of the programmer result-code table.
struct CodeText {
  uint8_t code;
  const char* text;
};

// Caption, items ('\n' between them) and hint of one window control; nullptr leaves a field as
// another table set it.
struct ControlText {
  const char* name;
  const char* caption;
  const char* items;
  const char* hint;
};

// The texts of one command of the command table that runs a chip action of its own, keyed by its
// control name: its menu caption, the line that starts it, the line of its result (for a data
// reply "%s" stands for the reply's bytes in hex) and the step its bar names while it runs.
struct CommandText {
  const char* name;
  const char* caption;
  const char* announce;
  const char* result;
  const char* step;
};

struct Texts {
  const char* editionName;

  // Program entry and start-up
  const char* applicationTitle;
  const char* mainCaption;
  const char* greeting;
  const char* fileNotFoundConfirm;       // %s = full path
  const char* projectFileNotFound;       // %s = path
  const char* downloadSuccess;           // the one line of ResDW.Txt
  const char* unattendedNoProgrammers;   // %d found, %d listed
  const char* unattendedDownloadFailed;  // %d failed, %d found

  // Project files
  const char* projectCreated;  // followed by the path
  const char* projectNotVelmor;
  const char* projectCorrupted;
  const char* projectOpenSuccess;
  const char* projectLoading;  // %s = path; the date follows

  // Object files that do not load
  const char* fileLoadAborted;  // %s = path
  const char* fileNoChipData;   // %s = path
  const char* fileEmpty;        // %s = path
  const char* errorsNotShown;   // %d more line errors, %d more addresses out of chip
  // The same when one count or both are 1 (line errors, addresses).
  const char* errorsNotShown1N;
  const char* errorsNotShownN1;
  const char* errorsNotShown11;
  const char* fileCutOff;            // %s = path: a text file without its end record after its data
  const char* recordsSkipped;        // %s = path, %d records passed over with an error
  const char* recordsSkippedStatus;  // %d: after the file checksum in the status bar

  // Main window: captions of the edition (applied over kCommonControlTexts)
  const ControlText* controlTexts;
  int controlTextCount;
  std::span<const CommandText> commandTexts;
  const char* comboBoxComText;
  const char* mcuNamePrompt;
  const char* fileChecksumCaption;
  const char* chipChecksumCaption;
  const char* fileChecksumValue;  // %0.8x
  const char* chipChecksumValue;  // %0.8x
  const char* notValidInteger;    // %s = the text
  const char* exitWhileBusy;
  // Window input: the read-address dialog's Cancel, clearing the list, a log not written
  const char* readAddressCancel;
  const char* clearInfoConfirm;
  const char* logNotWritten;  // %s = path, %s = reason

  // Read address dialog and About box
  const char* readAddressCaption;
  const char* readAddressLabel;
  const char* readLengthLabel;
  const char* aboutCaption;
  const char* aboutTitle;
  const char* aboutVersion;
  const char* aboutDate;

  // Command guards
  const char* selectChipFirst;
  const char* loadFileFirst;
  const char* connectDevice;

  // Log files
  const char* writeLogError;
  const char* logFileHeader;

  // Object files and checksums
  const char* addressOutOfChip;  // %0.8x
  const char* lineDataError;     // %d line, %d code
  const char* formatError;
  const char* outOfFlashSpace;
  const char* outOfEepSpace;
  const char* fileCrc32;            // %0.8x
  const char* fileStartAddress;     // %0.8x
  const char* fileEndAddress;       // %0.8x
  const char* fileAcc32;            // %0.8x
  const char* programmedSize;       // %d bytes, %0.8x bytes - 1 (the Chinese text has no hex)
  const char* eepFileStartAddress;  // %0.8x
  const char* eepFileEndAddress;    // %0.8x
  const char* eepFileAcc32;         // %0.8x
  const char* mainFlashAcc32;       // %0.8x
  const char* eepDataAcc32;         // %0.8x
  const char* chipAcc32;            // %0.8x
  const char* readMainAcc32;        // %0.8x
  const char* readEepAcc32;         // %0.8x
  const char* binOffsetCaption;
  const char* binOffsetLabel;
  const char* binOffsetRefused;      // %0.8x
  const char* fileHasBeenLoaded;     // %s
  const char* eepFileHasBeenLoaded;  // %s
  const char* fileOpenError;         // %s path, %s reason
  const char* fileWriteError;        // %s path, %s reason

  // Chip selection and flash drivers
  const char* chipSelected;    // %s
  const char* memoryWithEep;   // %d main, %d eep
  const char* memoryNoEep;     // %d main
  const char* mainFlashSize;   // %d bytes, %d KB
  const char* mainFlashStart;  // %0.8x
  const char* mainFlashEnd;    // %0.8x
  const char* eepDataStart;    // %0.8x
  const char* eepDataEnd;      // %0.8x
  const char* chipSelectCaption;
  const char* vendorGroupCaption;
  const char* chipOkButton;
  const char* chipNoButton;
  const char* driverNotExists;
  const char* noDriverFound;
  const char* driverFileMissing;  // %s
  const char* driverCheckError;
  const char* ac78OptionCaption;
  const char* aucuConfigCaption;

  // Ports, discovery and firmware upgrade
  const char* noComPort;
  const char* searchingDevices;
  const char* checkingDevice;  // %d entry, %s port
  const char* findDevice;      // %s identity
  const char* noDeviceFound;
  const char* pleaseConnectDevice;
  const char* errorOpeningPort;  // %s port
  const char* startUpgrade;      // %d programmer
  const char* upgradeCompleted;  // %d programmer (the Chinese text has none)
  const char* portLost;          // %s port
  const char* noDeviceConnected;

  // A link that tells which port failed and what to do
  const char* portNameUnusable;
  const char* checkCableHint;   // %s = port
  const char* noAnswerOnPort;   // %s = port
  const char* portListedTwice;  // %s = port
  const char* noProgrammerPort;
  const char* firmwareFileBad;  // %s = path
  const char* upgradeNotAcknowledged;
  const char* upgradeFailedStop;
  const char* upgradeRetryHint;
  const char* noJobAfterFailedUpgrade;

  // Operations
  const char* announceJobDownload;
  const char* announceMainDownload;
  const char* announceEepDownload;
  const char* announceAuto;
  const char* announceBlankCheck;
  const char* announceProgramMain;
  const char* announceProgramEep;
  const char* announceVerifyMain;
  const char* announceVerifyEep;
  const char* announceWriteOption;
  const char* announceReadOption;
  const char* announceReadMain;
  const char* announceReadEep;
  const char* announceReadChecksum;
  const char* mainProgrammingSuccess;
  const char* downloadDone;
  const char* eraseAnnouncement;
  const char* readChipInfoLine;
  const char* startOffline;
  const char* mainDownloadSuccess;
  const char* chipErased;
  const char* chipBlank;
  const char* notBlankErasing;
  const char* notBlank;
  const char* protectedErasing;
  const char* protectedChip;
  const char* eepProgramSuccess;
  const char* mainVerifySuccess;
  const char* eepVerifySuccess;
  const char* chipProgrammingSuccess;
  const char* writeOptionSuccess;
  const char* mainReadOut;
  // What the production record says of a read that ended well.
  const char* chipInfoReadOut;
  const char* optionReadOut;
  const char* addressReadOut;
  const char* eepReadOut;
  const char* readChecksumLine;
  const char* verifyMismatch;
  const char* addressOutOfMemory;

  // Fixed S/N data
  const char* fixedSnNeedsChip;
  const char* fixedSnEmpty;
  const char* fixedSnCaption;
  const char* fixedSnAddressLabel;
  const char* fixedSnAreaCaption;
  const char* fixedSnAreaItems;
  const char* fixedSnFormatCaption;
  const char* fixedSnFormatItems;
  const char* fixedSnDataLabel;

  // Log configuration dialog
  const char* logDialogCaption;
  const char* logEnable;
  const char* logCreationCaption;
  const char* logCreationItems;
  const char* logModeCaption;
  const char* logModeItems;
  const char* logFileLabel;
  const char* logOpenButton;
  const char* logNameMissing;

  // Channel results and status reports
  const char* operationSuccess;
  const char* commandTimeOut;
  const char* phaseInitInterface;
  const char* phaseBlankCheck;
  const char* phaseErase;
  const char* phaseProgramMain;
  const char* phaseProgramEep;
  const char* phaseVerifyMain;
  const char* phaseVerifyEep;
  const char* phaseOptionBytes;
  const char* programmingCompleted;
  const char* completedSuccess;
  const char* completedFailed;  // %0.2x = result
  const char* okNgCounts;       // %d = OK count, %d = NG count

  // Result codes compared with the whole byte, before the seven-bit table
  const CodeText* wholeByteCodes;
  int wholeByteCodeCount;
  // Result codes looked up by their low seven bits
  const CodeText* lowBitsCodes;
  int lowBitsCodeCount;
  // Any other code: %d = code in decimal, %0.2x = code in hexadecimal (the whole byte)
  const char* operationFailedCode;

  // Serial numbers per chip, replies matched to their command, busy channels, failed sends
  const char* snGiven;          // %0.8x = the serial number
  const char* snPassed;         // %0.8x
  const char* snFailed;         // %0.8x
  const char* snRangeExtended;  // %d = bytes
  const char* snGainZero;
  const char* snStepTooLarge;  // %d = programmers, %0.8x = the step
  const char* programmersBusy;
  const char* commandNotSent;  // %s = port
  const char* resyncWaiting;
  const char* noDataReply;
  const char* imageReplacedDuringRead;
  const char* dataWhereStatusAwaited;
  const char* readIncomplete;
  // The log journal
  const char* journalRecovered;     // %s = log file, %d = lines
  const char* journalDamaged;       // %s = journal, %d = records left out
  const char* journalNotRecovered;  // %s = journal, %s = reason
  const char* journalNotWritten;    // %s = journal, %s = reason
  const char* journalNotOpened;     // %s = journal, %s = reason
  // The production record
  const char* recordKeptIn;           // %s = path of the record file
  const char* recordNotInProgramDir;  // %s = the system's reason
  const char* recordUnavailable;      // %s = the system's reason
  const char* recordWriteFailed;      // %s = the system's reason
  const char* recordWritingAgain;
  const char* recordNotDrained;        // %d = rows not written, %d = seconds waited
  const char* projectSomeProgrammers;  // %d programmers answered of %d listed
  const char* statusReportDropped;     // %d = reports dropped so far on the channel
  const char* chipInterrupted;         // %s = the step the chip had reached
  const char* recordGoOnUnrecorded;    // %s = the system's reason
  // The channels at a glance
  const char* glanceChannel;  // %d = channel number
  const char* glanceStepDownload;
  const char* glanceStepBlankCheck;
  const char* glanceStepErase;
  const char* glanceStepProgram;
  const char* glanceStepVerify;
  const char* glanceStepOptions;
  const char* glanceStepRead;
  const char* glanceStepUpgrade;
  const char* glanceStepReconnect;
  const char* glanceStepInterface;
  const char* glancePass;
  const char* glanceFail;
  const char* glanceNotConnected;  // a listed programmer that did not answer or was lost
  const char* channelNotStarted;   // %s = port: a click left out a channel with no programmer
  const char* glanceNoYield;       // the yield while no chip has run
  // %d passed, %d failed, %s yield of the job; %d passed, %d failed since the start
  const char* glanceTally;
  // %d passed, %d failed, %s yield of the job; the same since the start
  const char* glanceTotals;
  const char* glanceTotalsJob;    // the totals line's job part, when the record lacks rows
  const char* glanceUnrecorded;   // on a bar while chips get no row in the record
  const char* glanceRowsMissing;  // after the totals: %d rows the record lacks
  const char* recordViewMenu;
  const char* recordViewCaption;
  const char* recordViewFrom;
  const char* recordViewTo;
  const char* recordViewChannel;
  const char* recordViewResult;
  const char* recordViewSerial;
  const char* recordViewImage;
  const char* recordViewAll;
  const char* recordViewPassed;
  const char* recordViewFailed;
  const char* recordViewApply;
  const char* recordViewExport;
  const char* recordViewClose;
  const char* recordViewColumns;     // the list's column headers, '\n' between them
  const char* recordViewCount;       // %d = records shown
  const char* recordViewCut;         // %d = records found, %d = the newest shown
  const char* recordViewBadTime;     // %s = the text typed
  const char* recordViewNoRecord;    // the program runs without a record
  const char* recordViewReadFailed;  // %s = the system's reason
  const char* recordViewExported;    // %d = records, %s = path
  const char* recordViewChart;       // %s = the day
  // The command line
  const char* ctlDescription;     // the program's purpose, first in --help
  const char* ctlCommandList;     // the subcommands, in --help
  const char* ctlExitStatusHelp;  // the exit-status table, last in --help
  const char* ctlRecordLacks;     // %d rows of this run that are not in the record
  const char* ctlArgCommand;      // the positional arguments in --help
  const char* ctlHelpChip;
  const char* ctlHelpProject;
  const char* ctlHelpOffset;
  const char* ctlHelpPorts;
  const char* ctlHelpExpect;
  const char* ctlHelpJson;
  const char* ctlHelpDir;
  const char* ctlHelpVoltage;
  const char* ctlHelpSpeed;
  const char* ctlHelpDataFlash;
  const char* ctlHelpEraseDataFlash;
  const char* ctlHelpOptionBytes;
  const char* ctlHelpSerial;
  const char* ctlHelpSerialStep;
  const char* ctlHelpSerialAddress;
  const char* ctlHelpSerialBigEndian;
  const char* ctlHelpSerialByteOrder;
  const char* ctlHelpAddress;
  const char* ctlHelpLength;
  const char* ctlHelpStart;
  const char* ctlHelpCount;
  const char* ctlHelpChinese;
  const char* ctlNoCommand;       // usage errors
  const char* ctlUnknownCommand;  // %s = what was given
  const char* ctlExtraArguments;  // %s = the first extra argument
  const char* ctlNeedsChip;
  const char* ctlNeedsImage;
  const char* ctlChipAndProject;
  const char* ctlReadWhat;
  const char* ctlReadNeedsFile;  // %s = what is read
  const char* ctlRangeNeedsAddress;
  const char* ctlBadNumber;          // %s = the option, %s = what was given
  const char* ctlBadChoice;          // %s = the option, %s = what was given
  const char* ctlUnknownChip;        // %s = the name
  const char* ctlBadFormat;          // %s = the file
  const char* ctlTextOnly;           // %s = the file
  const char* ctlPortNotListed;      // %s = the port
  const char* ctlFileNotLoaded;      // %s = the file
  const char* ctlTooFewProgrammers;  // %d = answered, %d = expected
  const char* ctlNothingStarted;
  const char* ctlInterrupted;
  const char* ctlPass;  // a channel's outcome
  const char* ctlFail;
  const char* ctlPortLine;      // %d = channel, %s = port, %s = identity, %s = firmware version
  const char* ctlPortSilent;    // %d = channel, %s = port
  const char* ctlSummary;       // %d = passed, %d = channels
  const char* ctlWritten;       // %s = the file
  const char* ctlWriteFailed;   // %s = the file, %s = the system's reason
  const char* progDescription;  // dravonprog --help: what the program is
  const char* progArgProject;
  const char* progArgMode;
  const char* progHelpAllVendors;
  const char* ctlHelpDb;
  const char* ctlHelpCsv;
  const char* ctlHelpFrom;
  const char* ctlHelpTo;
  const char* ctlHelpChannel;
  const char* ctlHelpResult;
  const char* ctlHelpOffline;
  const char* ctlBadTime;        // %s = the option, %s = what was given
  const char* ctlRecordMissing;  // %s = the record file
  // The engineer's subcommands and the production station's options
  const char* ctlHelpKey;
  const char* ctlHelpName;
  const char* ctlHelpNote;
  const char* ctlHelpOutput;
  const char* ctlHelpOperator;
  const char* ctlKeygenNeedsFile;
  const char* ctlReleaseNeeds;
  const char* ctlVerifyNeedsFile;
  const char* ctlPasswordPrompt;
  const char* ctlPasswordAgain;
  const char* ctlPasswordsDiffer;
  const char* productionJobLocked;  // %s = the option that would change the job
  // The line's server
  const char* lineStatusConnected;  // %d = records waiting
  const char* lineStatusOffline;    // %d = records waiting
  const char* lineStatusSerials;    // %d = line serial numbers at hand
  const char* lineForwardingTo;     // %s = the server (host:port)
  const char* lineConfigProblem;    // %s = file, %s = what is wrong
  const char* lineNoRecord;         // %s = the reason
  const char* lineServerError;      // %s = the reason
  const char* lineNotConnected;
  const char* lineLeasePending;
  const char* lineSerialsShort;  // %d = numbers left, %s = product, %d = chips, %s = why
  // Off-line plans from the line need a count of chips per programmer; %s = product
  const char* lineOfflineNeedsLimit;
  const char* snOfflineNeedsLimit;
  // %s = product, %u = numbers each, %d = programmers, %s = why
  const char* lineOfflineShort;
  const char* snContinuesAfter;    // %0.8x = highest given, %s = product, %0.8x = next number
  const char* snUsedUp;            // %0.8x = highest number, %s = product
  const char* snLedgerLost;        // %s = why the station's own record cannot be opened
  const char* snLedgerFailed;      // %s = the reason
  const char* lineRowSetAside;     // %s = table, %d = local id, %s = the server's reason
  const char* lineConfigReadable;  // %s = the file
  // The option-byte dialogs in the edition's language
  const char* ac78LabelCaptions[8];  // Label1..Label8
  const char* ac78RopItems[2];
  const char* ac78WdtItems[2];
  // ChkBoxLFC, ChkBoxDnURT0..2, ChkBoxDnJTAG, ChkBoxDnBOT, ChkBoxDnRGN1
  const char* aucuBoxCaptions[7];
  // The operator's desk
  // ELF object files (.elf, .axf); %s = the file in each message
  const char* elfFileFilter;  // one filter pair added to the object-file dialog
  const char* elfHeaderDamaged;
  const char* elfHeaderTableOutside;  // %d = program headers
  const char* elfSegmentOutside;      // %d = segment, %x = file offset, %d = bytes
  const char* elfSegmentTooLong;      // %d = segment
  const char* elfAddressOverflow;     // %d = segment, %0.8x = address
  const char* elfSegmentsOverlap;     // %d, %d = segments, %0.8x = address
  const char* elfNoLoadableSegment;
  const char* elfReaderLeftOut;  // a build without an ELF reader

  // Production mode: the station file, released jobs, the engineer's keys and password
  const char* releaseNoLongerMatches;  // %s = the release name
  const char* stationFileWritable;     // %s = the station file
  const char* stationFileUnreadable;   // %s = the station file, %s = the system's reason
  const char* stationFileBadLine;      // %s = the station file, %d = line
  const char* stationKeyOutside;       // %s = the station file, %d = line
  const char* stationNoKeys;           // %s = the station file
  const char* stationNoPassword;
  const char* passwordWrong;
  const char* passwordEmpty;
  const char* releaseUnreadable;      // %s = file, %s = the system's reason
  const char* releaseDamaged;         // %s = file, %d = line
  const char* releaseBadSignature;    // %s = file
  const char* releaseUntrusted;       // %s = file, %s = the key's fingerprint
  const char* releaseImageChanged;    // %s = file, %s = image ("main", "data", "option")
  const char* releaseProjectDiffers;  // %s = file
  const char* releaseNoTrust;         // %s = file: the station trusts no key
  const char* releaseOpened;          // %s = release name, %s = digest, %s = signer
  const char* releaseValid;           // %s = file, %s = release name, %s = digest, %s = signer
  const char* releaseWritten;         // %s = file, %s = release name, %s = digest
  const char* releaseNameBad;
  const char* releaseNoteBad;
  const char* keyUnreadable;           // %s = file, %s = the system's reason
  const char* keyNotEd25519;           // %s = file
  const char* keysWritten;             // %s = private key file, %s = public key file
  const char* keyFileExists;           // %s = file
  const char* cryptoFailed;            // %s = what failed
  const char* productionOnlyReleased;  // %s = the file given
  const char* productionNeedsOperator;
  const char* operatorNameBad;
  // Recent files and files named outside a dialog; %s = the file
  const char* recentFileMissing;
  const char* droppedFileUnknown;
  // The chip dialog's filter field: part of a name, in any case
  const char* chipFilterCaption;
  // Verify differences: the line after a failed block, the read-back diff of the Main Flash view
  const char* verifyDifferingBytes;  // %0.8x = block address, %d = bytes, %d = differing
  const char* verifyDiffMenu;
  const char* verifyDiffCaption;
  const char* verifyDiffChannel;
  const char* verifyDiffNone;
  const char* verifyDiffFlashes;  // main flash, data flash
  // %d = channel, %s = flash, %0.8x = block address, %d = bytes, %s = time, %d = differing,
  // %d = listed
  const char* verifyDiffSummary;
  const char* verifyDiffSummaryOne;  // the same arguments, when one byte differs
  const char* verifyDiffColumns;     // address, expected, found, bits set, bits cleared
  const char* verifyDiffClose;
  // Production mode at the window
  const char* productionLocked;    // %s = the command's caption
  const char* productionDropOnly;  // %s = the file
  const char* operatorMenu;
  const char* operatorCaption;
  const char* operatorPrompt;
  const char* operatorShown;  // %s = the operator
  const char* operatorNone;
  const char* operatorChanged;  // %s = the operator
  const char* operatorRequired;
  const char* leaveProductionMenu;
  const char* leaveProductionCaption;
  const char* leaveProductionPrompt;
  const char* leaveProductionDone;
  const char* productionReleaseShown;  // %s = the released job's name
  const char* productionNoRelease;
  const char* releaseOpenMenu;
  const char* releaseOpenTitle;
  const char* releaseFileFilter;
  const char* dialogOk;
  const char* dialogCancel;
};

// Captions and hints that are the same in both editions: menus, pages, hints.
extern const ControlText kCommonControlTexts[];
extern const int kCommonControlTextCount;

extern const Texts kEnglishTexts;
extern const Texts kChineseTexts;

// The texts of a table command in this edition; nullptr when it has none.
inline const CommandText* FindCommandText(const Texts& texts, std::string_view name) {
  for (const CommandText& row : texts.commandTexts) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

}  // namespace dravon
