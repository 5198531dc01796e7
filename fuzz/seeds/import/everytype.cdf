"T","yes","Smith, John","555-1234","12","3.50","Work;Travel","12:30","03/15/95","2","",<CRLF>,"","blue",<USER>
F,n,Jones,,,,home;;Red,00:00,15.03.95,-1,x,a,b,c,d
"","",""
