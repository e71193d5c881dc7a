# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# 32-bit Windows console program: its row of cmake/targets (processor x86)
# says the rest.
get_filename_component(SETWALK_TOOLCHAIN ${CMAKE_CURRENT_LIST_FILE} NAME_WE)
include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
