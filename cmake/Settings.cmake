# Deployment settings. The defaults are test values; a deployment passes its
# own with -D on the cmake command line. They are compiled in and never logged.
set(SITEPOS_SETTING_DEFINITIONS)
