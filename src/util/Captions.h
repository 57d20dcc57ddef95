#pragma once
#include <QString>

// The captions the message boxes share, so every window words them alike.
namespace kv::ui {

inline const QString InfoCaption = QStringLiteral("系统信息");       // an outcome, a refusal, a failure
inline const QString HintCaption = QStringLiteral("系统提示");       // a question, or what to do next
inline const QString SaveFailedCaption = QStringLiteral("保存失败"); // a save the database turned down
inline const QString ErrorCaption = QStringLiteral("错误");          // input a save cannot take
inline const QString ConnectFailedCaption = QStringLiteral("连接失败");

} // namespace kv::ui
