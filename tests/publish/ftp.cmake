# tst_ftpclient: the FTP kinds through CurlFtpClient (tests/support, on MakeRemote) against a real
# pyftpdlib server and the scripted fault server; tst_ftphostile: the whole click against hostile
# servers.
kurz_add_qtest(tst_ftpclient SOURCES tst_ftpclient.cpp LIBS kurz_publish kurz_testsupport)
kurz_add_qtest(tst_ftphostile SOURCES tst_ftphostile.cpp LIBS kurz_gui kurz_testsupport)
