// The controls' names as the window definition gives them (UTF-8), for the
// tests' messages and the probe's answers.
#pragma once

#include "app/main_window_layout.h"

namespace varnock {

inline const char* ControlName(Control control) {
  switch (control) {
    case Control::分组框1:
      return "分组框1";
    case Control::编辑框_汇编内容:
      return "编辑框_汇编内容";
    case Control::按钮_汇编转字节集:
      return "按钮_汇编转字节集";
    case Control::按钮_字节集转汇编:
      return "按钮_字节集转汇编";
    case Control::分组框2:
      return "分组框2";
    case Control::编辑框_字节集内容:
      return "编辑框_字节集内容";
  }
  return "?";
}

}  // namespace varnock
