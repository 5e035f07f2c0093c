# cmake -DINPUT_DIR=<folder> -DOUTPUT=<file.cpp> -P embed_files.cmake
# Writes the bytes of every file of INPUT_DIR into a C++ table of EmbeddedFile (embedded_files.h).
file(GLOB names RELATIVE ${INPUT_DIR} ${INPUT_DIR}/*)
list(SORT names)
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS names)
  file(READ ${INPUT_DIR}/${name} bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(APPEND arrays "const unsigned char k${index}[] = {${bytes}0};\n")
  string(APPEND entries
    "    {\"${name}\", {reinterpret_cast<const char*>(k${index}), sizeof k${index} - 1}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
  "// Generated from services/site/pages by embed_files.cmake.\n"
  "#include \"services/site/embedded_files.h\"\n\nnamespace {\n${arrays}}  // namespace\n\n"
  "const EmbeddedFile kEmbeddedFiles[] = {\n${entries}};\n"
  "const std::size_t kEmbeddedFileCount = ${index};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
