#pragma once
// The menu commands: menus made and changed by methods, the process's menu bar, the last choice
// and pop-up menus.
#define QZ_MENU_COMMANDS                                                                             \
  QZ_BUILT_COMMAND(DoCreateMenu) QZ_BUILT_COMMAND(DoReleaseMenu) QZ_BUILT_COMMAND(DoInsertMenuItem)  \
  QZ_BUILT_COMMAND(DoAppendMenuItem) QZ_BUILT_COMMAND(DoDeleteMenuItem)                               \
  QZ_BUILT_COMMAND(DoCountMenuItems) QZ_BUILT_COMMAND(DoCountMenus) QZ_BUILT_COMMAND(DoGetMenuTitle)  \
  QZ_BUILT_COMMAND(DoGetMenuItem) QZ_BUILT_COMMAND(DoSetMenuItem) QZ_BUILT_COMMAND(DoGetMenuItemStyle) \
  QZ_BUILT_COMMAND(DoSetMenuItemStyle) QZ_BUILT_COMMAND(DoGetMenuItemMark)                            \
  QZ_BUILT_COMMAND(DoSetMenuItemMark) QZ_BUILT_COMMAND(DoEnableMenuItem)                              \
  QZ_BUILT_COMMAND(DoDisableMenuItem) QZ_BUILT_COMMAND(DoGetMenuItemMethod)                           \
  QZ_BUILT_COMMAND(DoSetMenuItemMethod) QZ_BUILT_COMMAND(DoGetMenuItemParameter)                      \
  QZ_BUILT_COMMAND(DoSetMenuItemParameter) QZ_BUILT_COMMAND(DoGetMenuItemKey)                         \
  QZ_BUILT_COMMAND(DoSetMenuItemShortcut) QZ_BUILT_COMMAND(DoGetMenuItemModifiers)                    \
  QZ_BUILT_COMMAND(DoGetMenuItemProperty) QZ_BUILT_COMMAND(DoSetMenuItemProperty)                     \
  QZ_BUILT_COMMAND(DoGetMenuBarReference) QZ_BUILT_COMMAND(DoSetMenuBar)                              \
  QZ_BUILT_COMMAND(DoShowMenuBar) QZ_BUILT_COMMAND(DoHideMenuBar) QZ_BUILT_COMMAND(DoMenuSelected)    \
  QZ_BUILT_COMMAND(DoGetSelectedMenuItemParameter) QZ_BUILT_COMMAND(DoGetMenuItems)                   \
  QZ_BUILT_COMMAND(DoPopUpMenu) QZ_BUILT_COMMAND(DoDynamicPopUpMenu) QZ_BUILT_COMMAND(DoGetMenuItemIcon)   \
  QZ_BUILT_COMMAND(DoSetMenuItemIcon) QZ_BUILT_COMMAND(DoSetAboutItem)
