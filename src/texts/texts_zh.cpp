/*
 * Chinese edition of the program's text set: one constant `Texts` object made of the UI strings,
 * printf-style message formats, per-control captions and two tables that pair programmer status
 * codes with messages. The code and control tables sit in an unnamed namespace, so other files
 * reach them only through the pointers and counts stored in `kChineseTexts`. Because the tables
 * are namespace-scope arrays with static storage, those pointers stay valid for the whole run.
 * Each count comes from `std::size` of its own table, so adding or removing a row keeps the
 * pointer and count in step without further edits.
 */
#include "texts/texts.h"

#include <iterator>

namespace dravon {
namespace {

// Ten rows, each pairing one byte-sized status code with its message. Every code here is unique,
// so a search by code can match at most one row. The row order is not numeric (0xE1 to 0xE4 come
// before 0xA6), so any reader of the table has to scan it or match by value rather than index into
// it. `wholeByteCodeCount` is taken from this array's size, so its value is 10. Adding a row
// raises it to 11 with no other change.
constexpr CodeText kWholeByteCodes[] = {
    {0xE1, "ISP Mode Protection with Access Code!"},
    {0xE2, "ISP Mode Chip Erase Protect is set!"},
    {0xE3, "ISP Mode Chip Erase/Access Protect is set!"},
    {0xE4, "ISP Mode OID Check is not passed!"},
    {0xA6, "USB设备接收超时！"},
    {0xB2, "ID 检查错误或不匹配!"},
    {0xE0, "USB设备通讯错误！"},
    {0xFA, "Socket Detect Error or Not Connected!"},
    {0xFB, "Socket Life Time is Out of Cycles!"},
    {0xFD, "Socket Is Not Identificated!"},
};

// Eighteen rows of `CodeText`, stored as the `lowBitsCodes` table with its count
// `lowBitsCodeCount`. Codes 0x04 and 0x07 map to the same message text, so two different codes can
// produce identical output. Every other code has its own row. The codes here do not collide with
// any code in the whole-byte table. A new row must not repeat an existing code, because the shown
// data gives no rule for which of two matching rows would be chosen.
constexpr CodeText kLowBitsCodes[] = {
    {0x04, "芯片错误：Arm Fault响应!"},
    {0x07, "芯片错误：Arm Fault响应!"},
    {0x0B, "芯片错误: 无响应!"},
    {0x10, "芯片已被写保护！"},
    {0x13, "芯片已被读保护！"},
    {0x15, "命令执行失败!"},
    {0x20, "数据包错误！"},
    {0x25, "命令不正确或不认识!"},
    {0x27, "该命令不支持!"},
    {0x2C, "Flash Memory错误！"},
    {0x31, "芯片数据校验错误!"},
    {0x34, "芯片校验和不正确！"},
    {0x36, "芯片型号错误或不存在!"},
    {0x38, "芯片型号与厂家不匹配!"},
    {0x40, "命令执行超时!"},
    {0x45, "命令执行错误!"},
    {0x47, "写产品代码数据错误"},
    {0x60, "编程接口错误：无响应!"},
};

// Forty-five rows, each holding a control name, its caption, an item list and a fourth field that
// is `nullptr` in every row. The item list is `nullptr` except for `RadioGrpRST`, whose three
// items are separated by `\n`. Several captions keep trailing spaces, such as `LabelPowDW` with
// three. These spaces belong to the displayed text and should be kept when editing.
// `controlTextCount` is `std::size` of this array cast to `int`, so it is 45.
constexpr ControlText kControlTexts[] = {
    {"SpdBtnExit", "退出", nullptr, nullptr},
    {"SpdBtnOpen", "加载数据", nullptr, nullptr},
    {"SpdBtnLoadMore", "加载更多数据", nullptr, nullptr},
    {"SpdBtnLdPrj", "打开工程", nullptr, nullptr},
    {"SpdBtnDownLoad", "下载", nullptr, nullptr},
    {"AutoSpdBtn", "自动", nullptr, nullptr},
    {"SpdBtnBlankChk", "查空", nullptr, nullptr},
    {"SpdBtnErase", "擦除", nullptr, nullptr},
    {"SpdBtnProg", "编程", nullptr, nullptr},
    {"SpdBtnVerify", "校验", nullptr, nullptr},
    {"SpdBtnWrtOPB", "写Option Byte", nullptr, nullptr},
    {"GroupBoxChip", "芯片设置", nullptr, nullptr},
    {"GroupBoxCfg", "烧写功能配置", nullptr, nullptr},
    {"GroupBoxCom", "通讯配置", nullptr, nullptr},
    {"LabelSelDev", "选择设备：", nullptr, nullptr},
    {"BitBtnFindDev", "查找并连接设备", nullptr, nullptr},
    {"LabelMcu", "MCU 型号：", nullptr, nullptr},
    {"LabelCpInf", "芯片信息：", nullptr, nullptr},
    {"RadioGpVolt", "接口电平", nullptr, nullptr},
    {"RadioGrpSpdF", "编程速度", nullptr, nullptr},
    {"ChkBoxErsEEP", "擦除数据Flash", nullptr, nullptr},
    {"ChkBoxPrgEEP", "编程数据Flash", nullptr, nullptr},
    {"CheckBoxOpt", "Program Option Byte", nullptr, nullptr},
    {"TabSheetCP", "数量设置和芯片检测", nullptr, nullptr},
    {"LabelMaxNum", "最大烧写数量：", nullptr, nullptr},
    {"CheckBoxCtrl", "限制烧写总数", nullptr, nullptr},
    {"ChkBoxBlkEr", "非空报错退出", nullptr, nullptr},
    {"ChkBoxAuto", "自动芯片检测", nullptr, nullptr},
    {"LabelTimIn", "芯片放入稳定时间(ms)： ", nullptr, nullptr},
    {"LabelTimOut", "芯片拿开稳定时间(ms)： ", nullptr, nullptr},
    {"TabSheetSN", "序列号设置", nullptr, nullptr},
    {"LabelSNC", "序列号初值：", nullptr, nullptr},
    {"LabelSnGain", "序列号增量：", nullptr, nullptr},
    {"LabelSNAddr", "序列号地址：", nullptr, nullptr},
    {"SNOrderChk", "大端模式(Big Endian)", nullptr, nullptr},
    {"CheckBoxSN", "添加序列号功能", nullptr, nullptr},
    {"ChkBoxPCSN", "允许联机序列号", nullptr, nullptr},
    {"ChkBoxSNDP", "序列号十进制显示", nullptr, nullptr},
    {"ButtonCfgSN", "设置固定SN初始数据", nullptr, nullptr},
    {"TabSheetSG", "信号输出控制", nullptr, nullptr},
    {"ChkBoxVDD", "编程完成后关闭电源输出", nullptr, nullptr},
    {"CheckBoxRun", "编程完成后启动芯片", nullptr, nullptr},
    {"LabelPowUp", "上电稳定时间(ms)：  ", nullptr, nullptr},
    {"LabelPowDW", "掉电稳定时间(ms)：   ", nullptr, nullptr},
    {"RadioGrpRST", "复位信号设置", "输出常低电平\n关闭输出(高阻)\n输出复位后关闭", nullptr},
};

}  // namespace

// Designated initializers have to follow the member order of `Texts`; members left out are
// value-initialized. Strings containing `%s`, `%d`, `%u` or `%0.8x` are format templates, so a
// translation must keep the same conversion specifiers in the same order. A missing or swapped
// specifier would misread the arguments supplied with it. Adjacent string literals are joined at
// compile time, so the `"%"` `"s"` split in `lineSerialsShort` and `lineOfflineShort` forms an
// ordinary `%s`. Multi-choice fields such as `logModeItems` or `recordViewColumns` hold one entry
// per `\n`-separated segment; for example, `logModeItems` has three. `commandTexts` is empty.
const Texts kChineseTexts{
    .editionName = "Chinese",

    .applicationTitle = "DravonQ40LAP Flash MCU Programmer",
    .mainCaption = "DravonQ40LAP Programmer Wizard",
    .greeting = "Hello DravonQuev-MAR User! ------ ",
    .fileNotFoundConfirm = "文件\"%s\"没有找到，请确认！",
    .projectFileNotFound = "文件%s没有找到！",
    .downloadSuccess = "Download Success",
    .unattendedNoProgrammers = "只有%d/%d台编程器应答，下载未开始！",
    .unattendedDownloadFailed = "%d/%d台编程器下载失败！",

    .projectCreated = "创建Velmor工程文件为：",
    .projectNotVelmor = "不是有效的Velmor工程文件！",
    .projectCorrupted = "工程文件数据被破坏！",
    .projectOpenSuccess = "工程文件已成功加载！",
    .projectLoading = "加载 Velmor 工程文件 \"%s\"！",

    .fileLoadAborted = "文件 \"%s\" 的加载已中止：没有加载任何数据，缓冲区保持加载前的内容！",
    .fileNoChipData = "文件 \"%s\" 中没有该芯片的数据：没有加载任何数据，缓冲区保持加载前的内容！",
    .fileEmpty = "文件 \"%s\" 为空，没有加载任何数据！",
    .errorsNotShown = "未逐一显示：另有 %d 行数据错误，%d 个地址超出芯片范围。",
    .errorsNotShown1N = "未逐一显示：另有 %d 行数据错误，%d 个地址超出芯片范围。",
    .errorsNotShownN1 = "未逐一显示：另有 %d 行数据错误，%d 个地址超出芯片范围。",
    .errorsNotShown11 = "未逐一显示：另有 %d 行数据错误，%d 个地址超出芯片范围。",
    .fileCutOff =
        "文件 \"%s\" 没有结束记录，文件不完整：没有加载任何数据，缓冲区保持加载前的内容！",
    .recordsSkipped = "文件 \"%s\"：%d 条有错误的记录被跳过！",
    .recordsSkippedStatus = "跳过 %d 条记录！",

    .controlTexts = kControlTexts,
    .controlTextCount = static_cast<int>(std::size(kControlTexts)),
    // The commands of the command table that bring texts of their own (none yet).
    .commandTexts = {},
    .comboBoxComText = "请选择通讯口......",
    .mcuNamePrompt = "请选择目标MCU的型号...",
    .fileChecksumCaption = "文件校验和：",
    .chipChecksumCaption = "芯片校验和：",
    .fileChecksumValue = "文件校验和：0x%0.8x",
    .chipChecksumValue = "芯片校验和：0x%0.8x",
    .notValidInteger = "'%s' is not a valid integer value",
    .exitWhileBusy = "编程器仍在工作，确定退出吗？",
    .readAddressCancel = "取消",
    .clearInfoConfirm = "确定清除全部信息吗？清除的信息不会写入退出时生成的Log文件。",
    .logNotWritten = "Log文件%s没有写入：%s",

    .readAddressCaption = "Specify Read Address",
    .readAddressLabel = "设置需要读取的首地址：  ",
    .readLengthLabel = "设置需要读取的数据长度：  ",
    .aboutCaption = "About",
    .aboutTitle = "DravonQ40LAP Flash MCU Programmer",
    .aboutVersion = "Version V1.3",
    .aboutDate = "Release Date: 2026-12-11",

    .selectChipFirst = "请先选择芯片型号！",
    .loadFileFirst = "请先加载目标文件！",
    .connectDevice = "请连接好设备！",

    .writeLogError = "Write Log File error!",
    .logFileHeader = "Velmor Log File!",

    .addressOutOfChip = "Address \"0x%0.8x\" is out of Chip!",
    .lineDataError = "Line %d Data Error : %d.",
    .formatError = "加载的文件格式或类型错误，请确认！",
    .outOfFlashSpace = "目标文件地址超出芯片Flash的地址空间，请确认！",
    .outOfEepSpace = "目标文件地址超出芯片EEP的地址空间，请确认！",
    .fileCrc32 = "目标文件 CRC32 校验和 = 0x%0.8x",
    .fileStartAddress = "目标文件首地址 = 0x%0.8x.",
    .fileEndAddress = "目标文件尾地址 = 0x%0.8x.",
    .fileAcc32 = "目标文件 ACC32 校验和 = 0x%0.8x",
    .programmedSize = "芯片有效编程数据大小为：%dBytes.",
    .eepFileStartAddress = "加载EEP文件首地址 = 0x%0.8x.",
    .eepFileEndAddress = "加载EEP文件尾地址 = 0x%0.8x.",
    .eepFileAcc32 = "加载EEP文件 ACC32校验和 = 0x%0.8x.",
    .mainFlashAcc32 = "目标芯片Flash ACC32校验和 = 0x%0.8x.",
    .eepDataAcc32 = "目标芯片EEP   ACC32校验和 = 0x%0.8x",
    .chipAcc32 = "目标芯片ACC32校验和：0x%0.8x",
    .readMainAcc32 = "读取芯片Main Flash ACC32校验和 = 0x%0.8x.",
    .readEepAcc32 = "读取芯片EEP Data ACC32校验和 = 0x%0.8x.",
    .binOffsetCaption = "设置BIN文件偏移地址",
    .binOffsetLabel = "设置BIN文件偏移地址：         ",
    .binOffsetRefused = "偏移地址 \"0x%0.8x\" 超出芯片地址空间，没有加载任何数据！",
    .fileHasBeenLoaded = "文件 \"%s\" 被加载！",
    .eepFileHasBeenLoaded = "EEP 数据文件 \"%s\" 被加载！",
    .fileOpenError = "无法打开文件 \"%s\"：%s",
    .fileWriteError = "无法写入文件 \"%s\"：%s",

    .chipSelected = "Chip \"%s\" has been selected!",
    .memoryWithEep = "Main Flash= %dByte, EEP= %dBytes",
    .memoryNoEep = "Main Flash= %dBytes, No EEP.",
    .mainFlashSize = "目标芯片Main Flash大小   = %dBytes/%dKB.",
    .mainFlashStart = "目标芯片Main Flash首地址 = 0x%0.8x.",
    .mainFlashEnd = "目标芯片Main Flash尾地址 = 0x%0.8x.",
    .eepDataStart = "目标芯片EEP Data首地址 = 0x%0.8x.",
    .eepDataEnd = "目标芯片EEP Data尾地址 = 0x%0.8x.",
    .chipSelectCaption = "ChipSelForm",
    .vendorGroupCaption = "选择芯片厂家",
    .chipOkButton = "确定",
    .chipNoButton = "取消",
    .driverNotExists = "Error Chip or Driver not exists!",
    .noDriverFound = "为发现指定的驱动文件，请确认！",
    .driverFileMissing = "File \"%s\" is not exists, please check it!",
    .driverCheckError = "Driver Data Check Error, File may be corrupted!",
    .ac78OptionCaption = "Config N32xx Option Byte Wizard",
    .aucuConfigCaption = "Config Setting ",

    .noComPort = "无可用的串口",
    .searchingDevices = "Searching Devices............",
    .checkingDevice = "查找设备%d在%s............",
    .findDevice = "找到设备：%s!",
    .noDeviceFound = "未找到设备！",
    .pleaseConnectDevice = "请连接设备......",
    .errorOpeningPort = "Error opening serial port:%s",
    .startUpgrade = "开始升级编程器%d的固件......",
    .upgradeCompleted = "编程器固件升级成功！",
    .portLost = "编程器连接已断开：%s！",
    .noDeviceConnected = "No Device is Connected!",

    .portNameUnusable = "端口名中含有控制字符",
    .checkCableHint = "请检查端口%s的连接线，然后点击“查找并连接设备”。",
    .noAnswerOnPort = "端口%s上没有编程器响应：请检查连接线，然后点击“查找并连接设备”。",
    .portListedTwice = "端口%s在ConfigDqg.ini中列出了两次，只使用一次！",
    .noProgrammerPort = "没有列出或找到编程器端口，未开始下载！",
    .firmwareFileBad = "编程器固件文件%s已损坏，不升级任何编程器！",
    .upgradeNotAcknowledged = "编程器未确认固件数据块，升级失败！",
    .upgradeFailedStop = "编程器固件升级失败，未开始下载！",
    .upgradeRetryHint = "上次固件升级失败：请点击“查找并连接设备”重试。",
    .noJobAfterFailedUpgrade = "该编程器固件升级失败：不向其下载任务，也不启动脱机烧录。",

    .announceJobDownload = "开始下载芯片数据......",
    .announceMainDownload = "开始下载Main Flash数据......",
    .announceEepDownload = "开始下载EEP Data数据......",
    .announceAuto = "开始自动编程，执行芯片查空......",
    .announceBlankCheck = "开始芯片查空......",
    .announceProgramMain = "开始Main Flash编程......",
    .announceProgramEep = "开始EEP数据编程......",
    .announceVerifyMain = "开始Main Flash数据校验......",
    .announceVerifyEep = "开始EEP Data数据校验......",
    .announceWriteOption = "写芯片Option Data......",
    .announceReadOption = "读取芯片Option Data ......",
    .announceReadMain = "读取芯片Main Flash Data......",
    .announceReadEep = "读取芯片EEP Data......",
    .announceReadChecksum = "读取芯片校验和数据......",
    .mainProgrammingSuccess = "Main Flash编程操作成功！",
    .downloadDone = "数据下载成功！",
    .eraseAnnouncement = "执行芯片擦除......",
    .readChipInfoLine = "读取芯片信息数据......",
    .startOffline = "开始脱机编程......",
    .mainDownloadSuccess = "Main Flash编程操作成功！",
    .chipErased = "擦除芯片操作成功！",
    .chipBlank = "芯片为空！",
    .notBlankErasing = "芯片不为空! 擦除芯片...",
    .notBlank = "芯片不为空！",
    .protectedErasing = "芯片已保护，擦除芯片...",
    .protectedChip = "芯片已保护！",
    .eepProgramSuccess = "EEP编程操作成功！",
    .mainVerifySuccess = "Main Flash数据校验成功！",
    .eepVerifySuccess = "EEP数据校验成功！",
    .chipProgrammingSuccess = "编程操作成功！",
    .writeOptionSuccess = "写Option Byte操作成功！",
    .mainReadOut = "Main Flash读取成功！",
    .chipInfoReadOut = "芯片信息数据读取成功！",
    .optionReadOut = "选项字节读取成功！",
    .addressReadOut = "指定地址的数据读取成功！",
    .eepReadOut = "读取EEP数据成功！",
    .readChecksumLine = "读取芯片CRC/ACC校验和 : 0x%0.4x/0x%0.4x.",
    .verifyMismatch = "Chip %d: Address=0x%0.8x,Buffer=0x%0.2x,Chip=0x%0.2x",
    .addressOutOfMemory = "Address is out of Chip Memory!",

    .fixedSnNeedsChip = "请先选择芯片并加载数据文件！",
    .fixedSnEmpty = "请输入有效的序列号数据!",
    .fixedSnCaption = "Config S/N Constant",
    .fixedSnAddressLabel = "数据存储首地址：   ",
    .fixedSnAreaCaption = " SN地址区域 ",
    .fixedSnAreaItems = "主数据地址区\nEEP数据地址区",
    .fixedSnFormatCaption = "数据格式",
    .fixedSnFormatItems = "字符串数据\n16进制数据",
    .fixedSnDataLabel = "数据内容(16进制格式以空格分隔）：   ",

    .logDialogCaption = "Config Log File.",
    .logEnable = "生成Log文件",
    .logCreationCaption = "Log文件生成方式",
    .logCreationItems = "系统自动生成Logo文件\n客户指定Log文件",
    .logModeCaption = "客户Log文件配置",
    .logModeItems = "生成新的文件\n覆盖原文件\n追加到原文件尾部",
    .logFileLabel = "指定Log文件名：   ",
    .logOpenButton = "浏览",
    .logNameMissing = "请输入有效的Log文件名称！",

    .operationSuccess = "Operation Success!",
    .commandTimeOut = "命令执行操作超时！",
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
    .operationFailedCode = "操作失败！错误代码: 0%d/0x%0.2x",

    .snGiven = "本芯片序列号：0x%0.8x。",
    .snPassed = "序列号0x%0.8x的芯片编程成功。",
    .snFailed = "序列号0x%0.8x的芯片编程失败，该序列号不再使用。",
    .snRangeExtended = "编程范围已扩展以包含序列号：%dBytes。",
    .snGainZero = "序列号增量不能为0，否则每个芯片的序列号都相同！",
    .snStepTooLarge = "序列号增量乘以%d台编程器（0x%0.8x）超出编程器的16位步长，请选择较小的增量！",
    .programmersBusy = "编程器正在工作，请等待完成！",
    .commandNotSent = "命令无法发送：端口%s已关闭或写入失败！",
    .resyncWaiting = "等待编程器响应后再执行下一命令......",
    .noDataReply = "编程器未返回所需数据！",
    .imageReplacedDuringRead = "读取期间已选择其他文件或芯片，芯片数据未载入！",
    .dataWhereStatusAwaited = "编程器在应返回状态时返回了数据！",
    .readIncomplete = "读取未完成，缓冲区数据未改变。",
    // The log journal
    .journalRecovered = "未正常关闭的运行日志已恢复到%s（%d行）。",
    .journalDamaged = "%s：已略去%d行损坏的日志记录。",
    .journalNotRecovered = "未正常关闭的运行的日志记录%s未能转为日志文件：%s。该记录文件已保留。",
    .journalNotWritten = "日志记录文件%s无法写入：%s。信息行将保留在内存中，直到可以写入。",
    .journalNotOpened = "无法创建日志记录文件%s：%s。日志将只包含本列表中的信息行。",
    // The production record
    .recordKeptIn = "生产记录保存在%s。",
    .recordNotInProgramDir = "生产记录无法保存在程序文件夹中：%s",
    .recordUnavailable = "无法打开生产记录（%s），只有在您确认后才会在没有记录的情况下编程！",
    .recordWriteFailed =
        "芯片结果无法写入生产记录（%s），下次启动编程前会先询问是否在没有记录的情况下编程！",
    .recordWritingAgain = "生产记录已恢复写入。",
    .recordNotDrained =
        "最后%d个芯片结果未能在%d秒内写入生产记录；本日志列出了这些结果，生产记录中可能缺少！",
    .projectSomeProgrammers =
        "%d个编程器响应（共列出%d个）：工程已加载，其任务发送给已响应的编程器。",
    .statusReportDropped =
        "一个校验字节错误的状态报告被丢弃（迄今%d个）；编程器自身的计数可能与本列表不同！",
    .chipInterrupted = "在%s中被中断：程序在此芯片完成之前关闭！",
    .recordGoOnUnrecorded =
        "生产记录无法写入（%s）：现在编程的芯片在记录中没有条目。是否在没有记录的情况下编程？",
    // The channels at a glance
    .glanceChannel = "通道%d",
    .glanceStepDownload = "下载",
    .glanceStepBlankCheck = "查空",
    .glanceStepErase = "擦除",
    .glanceStepProgram = "编程",
    .glanceStepVerify = "校验",
    .glanceStepOptions = "选项字节",
    .glanceStepRead = "读取",
    .glanceStepUpgrade = "固件升级",
    .glanceStepReconnect = "重新连接",
    .glanceStepInterface = "连接芯片",
    .glancePass = "合格",
    .glanceFail = "不合格",
    .glanceNotConnected = "未连接",
    .channelNotStarted = "未启动：端口%s上没有连接编程器；请检查连接线，然后点击“查找并连接设备”。",
    .glanceNoYield = "—",
    .glanceTally = "本批 良%d 不良%d %s | 累计 %d/%d",
    .glanceTotals = "全部通道   本批：良品 %d，不良 %d，良率 %s   累计：良品 %d，不良 %d，良率 %s",
    .glanceTotalsJob = "全部通道   本批：良品 %d，不良 %d，良率 %s",
    .glanceUnrecorded = "未记录",
    .glanceRowsMissing = "   记录缺少%d行！",
    .recordViewMenu = "生产记录...",
    .recordViewCaption = "生产记录",
    .recordViewFrom = "从：",
    .recordViewTo = "到：",
    .recordViewChannel = "通道：",
    .recordViewResult = "结果：",
    .recordViewSerial = "序列号：",
    .recordViewImage = "文件：",
    .recordViewAll = "全部",
    .recordViewPassed = "合格",
    .recordViewFailed = "不合格",
    .recordViewApply = "查询",
    .recordViewExport = "导出CSV...",
    .recordViewClose = "关闭",
    .recordViewColumns = "时间\n通道\n端口\n操作\n芯片\n文件\n序列号\n结果\n信息",
    .recordViewCount = "共 %d 条记录",
    .recordViewCut = "共 %d 条记录，显示最新的 %d 条",
    .recordViewBadTime = "'%s' 不是日期（2026-12-31）或日期时间（2026-12-31 08:30）！",
    .recordViewNoRecord = "生产记录未打开，请查看信息栏。",
    .recordViewReadFailed = "无法读取生产记录：%s",
    .recordViewExported = "已导出 %d 条记录到 %s",
    .recordViewChart = "%s 每小时芯片数（蓝色合格，红色不合格）及良率",
    // The command line
    .ctlDescription = "不打开窗口，在与dravonprog相同的引擎上执行编程器的各项操作。",
    .ctlCommandList =
        "子命令：\n"
        "  ports              列出端口及其上的编程器\n"
        "  auto               自动编程（查空、擦除、编程、校验）\n"
        "  blank              查空\n"
        "  erase              擦除芯片\n"
        "  program            编程主Flash\n"
        "  verify             与映像校验\n"
        "  options            写选项字节\n"
        "  read WHAT [FILE]   从编程器1读取 main、eep、options、checksum、info 或 range\n"
        "  download           下载脱机编程任务\n"
        "  upgrade            升级编程器固件\n"
        "  export             以CSV或JSON输出生产记录\n"
        "  keygen KEY.pem     生成工程师的Ed25519密钥对（KEY.pem 和 KEY.pub）\n"
        "  release FILE.pmw   将工程签名为发布的作业（--key、--name、--note、-o）\n"
        "  verify-job FILE.dqr  检查发布的作业的签名和映像\n"
        "  station-password   生成 ProductionStation.cfg 的密码行，密码从标准输入读取",
    .ctlExitStatusHelp =
        "退出状态：\n"
        "  0  所有通道通过\n"
        "  1  至少一个通道失败\n"
        "  2  用法错误，或文件无法加载\n"
        "  3  应答的编程器少于预期\n"
        "  4  被中断（SIGINT或SIGTERM）：端口已关闭，日志已写入\n"
        "  5  生产记录缺少本次运行的记录行（数量见标准错误输出）",
    .ctlRecordLacks = "生产记录缺少本次运行的%d行：这些芯片已编程，但没有记录。",
    .ctlArgCommand = "子命令及其参数。",
    .ctlHelpChip = "芯片型号，与芯片选择对话框中一致（ML630Q464 ...）。",
    .ctlHelpProject = "工程文件（.pmw）：芯片、映像和设置。",
    .ctlHelpOffset = "BIN文件的放置地址（默认：主Flash起始地址）。",
    .ctlHelpPorts = "使用的端口：所有应答的端口（默认），或以逗号分隔的列表。",
    .ctlHelpExpect = "应答的编程器少于N台时以状态3失败。",
    .ctlHelpJson = "在标准输出上每个事件输出一个JSON对象，每个通道输出一个汇总。",
    .ctlHelpDir = "程序目录（驱动、固件、ConfigDqg.ini）；默认：本程序所在目录。",
    .ctlHelpVoltage = "目标电压，与面板选项一致：3.3 或 5.0（默认 5.0）。",
    .ctlHelpSpeed = "SWCLK速度：fast 或 slow（默认 fast）。",
    .ctlHelpDataFlash = "同时编程数据Flash（默认关闭）。",
    .ctlHelpEraseDataFlash = "擦除数据Flash（默认关闭）。",
    .ctlHelpOptionBytes = "在自动编程中写选项字节（默认关闭）。",
    .ctlHelpSerial = "起始序列号；每个芯片各得一个（默认：无）。",
    .ctlHelpSerialStep = "序列号增量（默认 0x01）。",
    .ctlHelpSerialAddress = "序列号的芯片地址（默认 0x0000FFF0）。",
    .ctlHelpSerialBigEndian = "等同于 --serial-byte-order big。",
    .ctlHelpSerialByteOrder =
        "序列号在芯片中的字节顺序：little（小端，默认）或 big（大端）；使用 --project "
        "时，未指定则沿用工程文件的顺序。",
    .ctlHelpAddress = "read range：起始地址（向下取整到16）。",
    .ctlHelpLength = "read range：字节数，16至1024（默认64）。",
    .ctlHelpStart = "download：所有编程器收到任务后开始脱机编程。",
    .ctlHelpCount =
        "download：每台编程器脱机最多编程 N 个芯片（数量限制），配合 --serial 时最多分配 N "
        "个序列号。",
    .ctlHelpChinese = "以中文显示信息。",
    .ctlNoCommand = "未指定子命令。",
    .ctlUnknownCommand = "未知子命令：%s",
    .ctlExtraArguments = "参数过多：%s",
    .ctlNeedsChip = "此子命令需要 --chip 或 --project。",
    .ctlNeedsImage = "此子命令需要目标文件或 --project。",
    .ctlChipAndProject = "--chip 与 --project 不能同时使用：工程已指定芯片。",
    .ctlReadWhat = "read 需要指定读取内容：main、eep、options、checksum、info 或 range。",
    .ctlReadNeedsFile = "read %s 需要输出文件。",
    .ctlRangeNeedsAddress = "read range 需要 --address。",
    .ctlBadNumber = "--%s：不是数字：%s",
    .ctlBadChoice = "--%s：不是可选值之一：%s",
    .ctlUnknownChip = "没有名为 %s 的芯片。",
    .ctlBadFormat =
        "%s：扩展名不是此读取可写的格式（.hex、.s19、.s28、.s37、.mot、.srec、.bin、.txt）。",
    .ctlTextOnly = "%s：此读取的结果为文本，请使用 .txt 或不指定文件。",
    .ctlPortNotListed = "端口 %s 不在端口列表中。",
    .ctlFileNotLoaded = "%s 未加载。",
    .ctlTooFewProgrammers = "%d 台编程器应答，预期 %d 台；未进行任何编程。",
    .ctlNothingStarted = "没有通道启动。",
    .ctlInterrupted = "已中断：端口已关闭，日志已写入。",
    .ctlPass = "通过",
    .ctlFail = "失败",
    .ctlPortLine = "C%d  %s  %s  固件 %s",
    .ctlPortSilent = "C%d  %s  无编程器",
    .ctlSummary = "%d/%d 个通道通过。",
    .ctlWritten = "已写入 %s。",
    .ctlWriteFailed = "无法写入 %s：%s",
    .progDescription =
        "DravonQ40LAP Flash编程器的PC控制程序。\n"
        "\"dravonprog job.pmw off\" 不经询问将工程下载到每台编程器，全部完成后以状态0退出。",
    .progArgProject = "下载到每台编程器的工程文件。",
    .progArgMode = "off：无人值守，窗口自动关闭。",
    .progHelpAllVendors = "在芯片选择对话框中提供所有厂商的芯片。",
    .ctlHelpDb = "export：记录文件（默认：程序目录中的 DravonRecord.db，否则为系统日志目录中的）。",
    .ctlHelpCsv = "export：带标题行的CSV（默认；--json 输出JSON行）。",
    .ctlHelpFrom = "export：不早于本地日期 2026-12-12 或日期时间 2026-12-12T08:00 的记录。",
    .ctlHelpTo = "export：不晚于WHEN的记录（仅日期表示当天全部）。",
    .ctlHelpChannel = "export：通道 1..10。",
    .ctlHelpResult = "export：pass 或 fail。",
    .ctlHelpOffline = "export：输出编程器的脱机状态报告而非芯片编程记录。",
    .ctlBadTime = "--%s：不是ISO 8601日期或日期时间：%s",
    .ctlRecordMissing = "%s 处没有生产记录。",
    .ctlHelpKey = "release：工程师的Ed25519私钥（PEM）。",
    .ctlHelpName = "release：发布名称，如 \"X-100 rev C\"。",
    .ctlHelpNote = "release：随发布保存的说明。",
    .ctlHelpOutput = "release：发布的作业文件（默认：工程文件名改为 .dqr）。",
    .ctlHelpOperator = "操作员的名字或工号，记入每条记录（生产工位上必须给出）。",
    .ctlKeygenNeedsFile = "keygen 需要私钥文件名，如 eng.pem（公钥写在其旁，为 eng.pub）。",
    .ctlReleaseNeeds = "release 需要工程文件、--key 文件和 --name 名称。",
    .ctlVerifyNeedsFile = "verify-job 需要一个发布的作业文件（.dqr）。",
    .ctlPasswordPrompt = "工程师密码：",
    .ctlPasswordAgain = "再次输入同一密码：",
    .ctlPasswordsDiffer = "两次输入的密码不同：没有写出任何内容。",
    .productionJobLocked =
        "这是生产工位：不能更改发布的作业的芯片、映像和设置（%s）。没有启动任何操作。",
    // The line's server
    .lineStatusConnected = "产线服务器：已连接，%d条待上传",
    .lineStatusOffline = "产线服务器：未连接，%d条待上传",
    .lineStatusSerials = "，剩余序列号：%d",
    .lineForwardingTo = "生产记录将上传至产线服务器%s。",
    .lineConfigProblem = "%s：%s",
    .lineNoRecord = "未使用产线服务器：生产记录未打开（%s）。",
    .lineServerError = "产线服务器：%s",
    .lineNotConnected = "无法连接产线服务器",
    .lineLeasePending = "正在向产线服务器申请新的序列号段",
    .lineSerialsShort =
        "仅剩%d个产品%s的产线序列号，不足%d个芯片使用，且现在无法获得更多（%"
        "s）。本次运行未启动，不会自行编造序列号。",
    .lineOfflineNeedsLimit =
        "产品%"
        "s的脱机序列号按段取自产线服务器：请勾选数量限制并设定每台编程器的芯片数量。未下载任何数据"
        "。",
    .snOfflineNeedsLimit =
        "产品%s的脱机序列号未设数量限制，可能与本工位之后分配的序列号重复：请勾选数量限制并设定每台"
        "编程器的芯片数量。未下载任何数据。",
    .lineOfflineShort =
        "产品%s现在没有可供%u个序列号×%d台编程器的产线序列号段（%"
        "s）。未下载任何数据，不会自行编造序列号。",
    .snContinuesAfter = "本工位已分配到序列号0x%0.8x（%s）：序列号从0x%0.8x继续。",
    .snUsedUp = "0x%0.8x之后已无%s的可用序列号：本次运行未启动，不会重复分配序列号。",
    .snLedgerLost =
        "不分配面板序列号：保存已分配序列号的本工位生产记录无法打开（%s），"
        "序列号可能重复分配。未启动任何操作。",
    .snLedgerFailed = "无法在生产记录中保存已分配的序列号（%s）：本次运行未启动。",
    .lineRowSetAside = "产线服务器拒收%s第%d行，该行已搁置，其余记录继续转发：%s",
    .lineConfigReadable =
        "%s（含密码）可被本机其他用户读取：请将其设为仅工位账户可读（chmod 600）。",
    // The option-byte dialogs in the edition's language
    .ac78LabelCaptions = {"读保护：  ", "WDT使能：  ", "页写保护设置（0-15）：   ",
                          "页写保护设置（16-31）：   ", "页写保护设置（32-47）：   ",
                          "页写保护设置（48-63）：   ", "用户数据0：   ", "用户数据1：   "},
    .ac78RopItems = {"RDP1=5A / RDP2=FF : L0级--------未读保护",
                     "RD1P=00 / RDP2=FF : L1级--------读保护（可逆）"},
    .ac78WdtItems = {"WDT 关闭", "WDT 开启"},
    .aucuBoxCaptions = {"启用生命周期权限管理", "禁用UART0", "禁用UART1", "禁用UART2",
                        "禁用FUNC JTAG", "禁用UART0 BOOT", "锁定Info_rgn1"},
    // The operator's desk
    .elfFileFilter = "ELF文件 (*.elf,*.axf)|*.elf;*.axf",
    .elfHeaderDamaged =
        "\"%s\" 不是可读取的ELF文件：文件头不完整或已损坏。"
        "没有加载任何数据，缓冲区保持加载前的内容！",
    .elfHeaderTableOutside =
        "ELF文件 \"%s\" 已损坏：其%d个程序头超出了文件末尾。"
        "没有加载任何数据，缓冲区保持加载前的内容！",
    .elfSegmentOutside =
        "ELF文件 \"%s\" 已损坏：段%d（文件偏移0x%x，%d字节）超出了文件末尾。"
        "没有加载任何数据，缓冲区保持加载前的内容！",
    .elfSegmentTooLong =
        "ELF文件 \"%s\" 已损坏：段%d在文件中的字节数大于其内存大小。"
        "没有加载任何数据，缓冲区保持加载前的内容！",
    .elfAddressOverflow =
        "ELF文件 \"%s\"：段%d（地址0x%0.8x）超出了地址0xFFFFFFFF。"
        "没有加载任何数据，缓冲区保持加载前的内容！",
    .elfSegmentsOverlap =
        "ELF文件 \"%s\"：段%d与段%d在地址0x%0.8x处重叠。"
        "没有加载任何数据，缓冲区保持加载前的内容！",
    .elfNoLoadableSegment =
        "ELF文件 \"%s\" 中没有含数据的可加载段："
        "没有加载任何数据，缓冲区保持加载前的内容！",
    .elfReaderLeftOut =
        "ELF文件 \"%s\"：此版本的程序不能读取ELF文件。"
        "没有加载任何数据，缓冲区保持加载前的内容！",
    .releaseNoLongerMatches = "自打开发布作业“%s”以来作业已被更改：其芯片不再以该发布记录。",
    .stationFileWritable =
        "生产工位文件 %s 可被其所有者以外的人修改，或属于运行本程序的账户："
        "本工位不信任任何发布的作业，并保持生产模式，直到管理员将该文件及其文件夹"
        "交给另一账户（root）并设为仅所有者可写。",
    .stationFileUnreadable =
        "无法读取生产工位文件 %s（%s）：本工位不信任任何发布的作业，"
        "并保持生产模式，直到管理员修复该文件。",
    .stationFileBadLine =
        "生产工位文件 %s 的第%d行无法识别：本工位不信任任何发布的作业，"
        "并保持生产模式，直到管理员修复该文件。",
    .stationKeyOutside =
        "生产工位文件 %s 的第%d行指定的密钥文件不是程序文件夹内的公钥："
        "在管理员修复该文件之前，本工位不信任任何发布的作业。",
    .stationNoKeys = "生产工位文件 %s 中没有受信任的密钥：无法打开任何发布的作业。",
    .stationNoPassword = "生产工位文件中没有工程师密码：只有管理员修改该文件才能结束生产模式。",
    .passwordWrong = "这不是工程师的密码：工位保持生产模式。",
    .passwordEmpty = "密码为空：请输入至少8个字符的密码。",
    .releaseUnreadable = "无法读取发布的作业 %s（%s）。",
    .releaseDamaged = "%s 不是发布的作业，或已损坏（第%d行）：已拒绝，没有任何改变。",
    .releaseBadSignature = "发布的作业 %s 在签名后已被修改：已拒绝，没有任何改变。",
    .releaseUntrusted = "发布的作业 %s 由本工位不信任的密钥 %s 签名：已拒绝，没有任何改变。",
    .releaseImageChanged = "发布的作业 %s 的 %s 映像不是发布时的映像：已拒绝，没有任何改变。",
    .releaseProjectDiffers =
        "发布的作业 %s 中的工程没有给出发布时的芯片和设置：已拒绝，没有任何改变。",
    .releaseNoTrust = "本工位不信任任何密钥，因此无法打开发布的作业 %s。",
    .releaseOpened = "已打开发布的作业 \"%s\"（SHA-256 %s，由密钥 %s 签名）。",
    .releaseValid = "%s：发布的作业 \"%s\"，SHA-256 %s，由密钥 %s 签名：签名和映像均完好。",
    .releaseWritten = "发布的作业已写入 %s：\"%s\"，SHA-256 %s。",
    .releaseNameBad = "发布名称为1到100个可打印字符，且只有一行。",
    .releaseNoteBad = "发布说明最多2000个可打印字符。",
    .keyUnreadable = "无法读取密钥文件 %s（%s）。",
    .keyNotEd25519 = "%s 不是PEM格式的Ed25519密钥。",
    .keysWritten = "私钥已写入 %s（仅所有者可读），公钥已写入 %s。",
    .keyFileExists = "%s 已存在：保持不变，请指定另一个文件。",
    .cryptoFailed = "加密库出错：%s。",
    .productionOnlyReleased =
        "这是生产工位：只运行由受信任密钥签名的发布的作业（.dqr），%s 不是。没有启动任何操作。",
    .productionNeedsOperator = "这是生产工位：请用 --operator 名字 指定操作员。",
    .operatorNameBad = "操作员的名字或工号为1到64个可打印字符，且只有一行。",
    .recentFileMissing = "文件 \"%s\" 已不存在，已从最近使用的文件中移除。",
    .droppedFileUnknown =
        "文件 \"%s\" 既不是目标文件（.hex、.s19、.s37、.mot、.bin、.elf、.axf），"
        "也不是工程文件（.pmw）：未加载任何内容。",
    .chipFilterCaption = "筛选：",
    .verifyDifferingBytes = "校验地址0x%0.8x起的块（%d字节）：有%d个字节与缓冲区不同。",
    .verifyDiffMenu = "回读差异...",
    .verifyDiffCaption = "回读差异",
    .verifyDiffChannel = "通道：",
    .verifyDiffNone = "程序启动以来没有校验失败：没有可显示的回读差异。",
    .verifyDiffFlashes = "主闪存\n数据闪存",
    .verifyDiffSummary =
        "C%d，%s 0x%0.8x起的块（%d字节），失败于%s：有%d个字节不同，下面列出前%d个。",
    .verifyDiffSummaryOne = "C%d，%s 0x%0.8x起的块（%d字节），失败于%s：有%d个字节不同，如下。",
    .verifyDiffColumns = "地址\n期望值\n读出值\n置1的位\n清0的位",
    .verifyDiffClose = "关闭",
    .productionLocked = "生产模式下 \"%s\" 已锁定：本工位不能更改发布的作业。",
    .productionDropOnly =
        "文件 \"%s\" 不是发布的作业 (.dqr)：生产模式下只能打开发布的作业。未加载任何内容。",
    .operatorMenu = "操作员...",
    .operatorCaption = "操作员",
    .operatorPrompt = "操作员姓名或工号（输入或扫描工牌）：",
    .operatorShown = "操作员：%s",
    .operatorNone = "操作员：（未输入）",
    .operatorChanged = "此后的操作员：%s",
    .operatorRequired = "生产模式下每颗芯片都记录操作员：首次运行前请输入姓名或工号。",
    .leaveProductionMenu = "退出生产模式...",
    .leaveProductionCaption = "退出生产模式",
    .leaveProductionPrompt = "工程师密码：",
    .leaveProductionDone = "已退出生产模式：本工位可以更改作业。",
    .productionReleaseShown = "生产模式  %s",
    .productionNoRelease = "生产模式  （请打开发布的作业）",
    .releaseOpenMenu = "打开发布的作业...",
    .releaseOpenTitle = "打开发布的作业",
    .releaseFileFilter = "发布的作业(*.dqr)|*.dqr",
    .dialogOk = "确定",
    .dialogCancel = "取消",
};

}  // namespace dravon
