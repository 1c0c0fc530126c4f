# The front end: Vite builds web/ into build/web, then the embed step
# Brotli-compresses every built file into one blob with a C++ index.
file(GLOB_RECURSE MIREL_WEB_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/web/*.ts ${CMAKE_SOURCE_DIR}/web/*.tsx ${CMAKE_SOURCE_DIR}/web/*.css
  ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.svg ${CMAKE_SOURCE_DIR}/web/*.js
  ${CMAKE_SOURCE_DIR}/web/*.json ${CMAKE_SOURCE_DIR}/assets/*)
list(FILTER MIREL_WEB_INPUTS EXCLUDE REGEX "\\.test\\.tsx?$")
# web/node_modules holds tool caches (vitest writes its results there), not inputs.
list(FILTER MIREL_WEB_INPUTS EXCLUDE REGEX "/web/node_modules/")

set(MIREL_WEB_OUT ${CMAKE_BINARY_DIR}/web)
# The page of a test build takes its account API from the shell or the test rig.
if(MIREL_TEST_BUILD)
  set(MIREL_WEB_TEST_HOOKS 1)
else()
  set(MIREL_WEB_TEST_HOOKS 0)
endif()
set(MIREL_GEN ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${MIREL_GEN})

add_custom_command(
  OUTPUT ${MIREL_GEN}/assets.bin ${MIREL_GEN}/asset_index.inc
  COMMAND ${CMAKE_COMMAND} -E env
          MIREL_API_ORIGIN=${MIREL_API_ORIGIN} MIREL_WEB_ORIGIN=${MIREL_WEB_ORIGIN} MIREL_TEST_HOOKS=${MIREL_WEB_TEST_HOOKS}
          npx vite build --config web/vite.config.ts --outDir ${MIREL_WEB_OUT} --emptyOutDir --logLevel warn
  COMMAND node scripts/embed-assets.mjs ${MIREL_WEB_OUT} ${MIREL_GEN}
  DEPENDS ${MIREL_WEB_INPUTS} ${CMAKE_SOURCE_DIR}/package-lock.json ${CMAKE_SOURCE_DIR}/scripts/embed-assets.mjs
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Building the front end and its asset table"
  VERBATIM)
add_custom_target(mirel_web DEPENDS ${MIREL_GEN}/assets.bin ${MIREL_GEN}/asset_index.inc)

mirel_embed(${MIREL_GEN}/assets.bin mirel_assets_blob ${MIREL_GEN}/assets_blob.S)
set_source_files_properties(${MIREL_GEN}/assets_blob.S PROPERTIES GENERATED TRUE)
set(MIREL_ASSET_SOURCES ${MIREL_GEN}/assets_blob.S)
