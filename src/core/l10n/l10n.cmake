# The message catalogue's C++ classes are generated from the per-language data files at build time.
set(TAVRIN_L10N_DIR ${CMAKE_CURRENT_SOURCE_DIR}/l10n)
set(TAVRIN_L10N_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(TAVRIN_L10N_LANGUAGES en fa kk ru zh)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Globbed so that a language file added later reconfigures the build and becomes a dependency.
file(GLOB TAVRIN_L10N_DATA CONFIGURE_DEPENDS ${TAVRIN_L10N_DIR}/data/*.json)

set(TAVRIN_L10N_GENERATED
    ${TAVRIN_L10N_OUT}/l10n/app_localizations.h
    ${TAVRIN_L10N_OUT}/l10n/app_localizations.cpp
    ${TAVRIN_L10N_OUT}/l10n/catalogue_entries.h
    ${TAVRIN_L10N_OUT}/l10n/catalogue_entries.cpp)
foreach(lang IN LISTS TAVRIN_L10N_LANGUAGES)
    list(APPEND TAVRIN_L10N_GENERATED
        ${TAVRIN_L10N_OUT}/l10n/app_localizations_${lang}.h
        ${TAVRIN_L10N_OUT}/l10n/app_localizations_${lang}.cpp)
endforeach()

add_custom_command(
    OUTPUT ${TAVRIN_L10N_GENERATED}
    COMMAND Python3::Interpreter ${TAVRIN_L10N_DIR}/tools/generate_catalogue.py
            ${TAVRIN_L10N_DIR}/data ${TAVRIN_L10N_OUT}
    DEPENDS ${TAVRIN_L10N_DIR}/tools/generate_catalogue.py ${TAVRIN_L10N_DATA}
    COMMENT "Generating the message catalogue"
    VERBATIM)

set_source_files_properties(${TAVRIN_L10N_GENERATED} PROPERTIES GENERATED TRUE SKIP_AUTOMOC ON)
target_sources(tavrin_core PRIVATE ${TAVRIN_L10N_GENERATED})
target_include_directories(tavrin_core PUBLIC ${TAVRIN_L10N_OUT})
