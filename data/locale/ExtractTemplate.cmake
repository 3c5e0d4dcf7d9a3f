# Writes the translators' template: every text of the programs' sources passed to _() (and to Qt's translate),
# with the file and line it comes from.
#   cmake -DSOURCE_DIR=<source root> -DOUTPUT=<file.pot> -DXGETTEXT=<xgettext> -P ExtractTemplate.cmake
# The sources are listed at every run, so a new file counts without configuring the build again. Tests, test
# servers and benchmarks show nothing to the user and are left out.
foreach(variable SOURCE_DIR OUTPUT XGETTEXT)
    if(NOT ${variable})
        message(FATAL_ERROR "ExtractTemplate.cmake needs -D${variable}=...")
    endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(FILTER sources EXCLUDE REGEX "^(tests|bench|build[^/]*|data|scripts|cmake)/")
list(SORT sources)

execute_process(
    COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=_ --keyword=translate:2
        --package-name=Orvan --sort-by-file --output=${OUTPUT} ${sources}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "xgettext failed (${result})")
endif()
