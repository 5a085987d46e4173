# The FTP client against a real pyftpdlib server and the scripted fault server.
kurz_add_qtest(tst_ftpclient SOURCES tst_ftpclient.cpp LIBS kurz_platform kurz_testsupport)
kurz_add_qtest(tst_ftphostile SOURCES tst_ftphostile.cpp LIBS kurz_window kurz_testsupport)
