# QScintilla (libqscintilla2-qt6-dev) ships no CMake package: the imported
# target QScintilla::QScintilla, made once for every layer that edits text.
include_guard(GLOBAL)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6 REQUIRED)
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h PATH_SUFFIXES x86_64-linux-gnu/qt6 qt6 REQUIRED)
if(NOT TARGET QScintilla::QScintilla)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED GLOBAL)
  set_target_properties(QScintilla::QScintilla PROPERTIES IMPORTED_LOCATION ${QSCINTILLA_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${QSCINTILLA_INCLUDE_DIR} INTERFACE_LINK_LIBRARIES Qt6::Widgets)
endif()
